# What the layer check (tools/check-layers.py) reads of CMake besides the
# compiler's dependency output and the built archives:
# - the file API's codemodel (build/.cmake/api), with each target's sources,
#   compile groups, link line and the full closure of what it links. CMake
#   answers a query at the configure after the one that wrote it; the check
#   configures once more if the answer is missing.
# - every target's own links (LINK_LIBRARIES and INTERFACE_LINK_LIBRARIES),
#   INTERFACE libraries included, which the codemodel leaves out, in
#   build/layer-links.txt.
function(encoder_write_layer_facts)
    file(WRITE ${CMAKE_BINARY_DIR}/.cmake/api/v1/query/client-layers/query.json
        "{\"requests\":[{\"kind\":\"codemodel\",\"version\":2}]}\n")
    _encoder_targets_of(${PROJECT_SOURCE_DIR} targets)
    set(content "")
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        get_target_property(dir ${t} SOURCE_DIR)
        set(own "")
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            set(own "$<TARGET_PROPERTY:${t},LINK_LIBRARIES>")
        endif()
        string(APPEND content
            "${t}\t${type}\t${dir}\t${own}\t$<TARGET_PROPERTY:${t},INTERFACE_LINK_LIBRARIES>\n")
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layer-links.txt CONTENT "${content}")
endfunction()
