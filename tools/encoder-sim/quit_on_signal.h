#pragma once

class QCoreApplication;

// Ends the event loop of `app` on an interrupt (Ctrl+C) or a request to
// terminate, so that the program cleans up on its way out.
void quitOnSignal(QCoreApplication &app);
