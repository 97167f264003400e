// The target that compiles qt_pch.h (cmake/pch.cmake); it holds no code of its own.
