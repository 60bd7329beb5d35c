# vistrane_embed_shaders(<namespace> <file>...)
#
# Compiles GLSL files of the calling folder's shaders/ into the library. Called from vistrane/render with the
# namespace RenderShaders and the file text.frag, it generates <vistrane/render/shader_sources.h> with the constant
# Calvenor::Vistrane::Engine::RenderShaders::text_frag.
#
# A line `#include "name.glsl"` in a shader is replaced by that file of the same folder; such files are not listed.

if(NOT CMAKE_SCRIPT_MODE_FILE)
    function(vistrane_embed_shaders namespace)
        set(folder ${CMAKE_CURRENT_SOURCE_DIR}/shaders)
        set(header ${CMAKE_CURRENT_BINARY_DIR}/shader_sources.h)
        file(GLOB inputs CONFIGURE_DEPENDS ${folder}/*)
        add_custom_command(
            OUTPUT ${header}
            COMMAND ${CMAKE_COMMAND} -DNAMESPACE=${namespace} -DFOLDER=${folder} "-DFILES=${ARGN}" -DHEADER=${header}
                    -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
            DEPENDS ${inputs} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
            COMMENT "Embedding ${namespace}"
            VERBATIM
        )
        add_custom_target(vistrane_${namespace} DEPENDS ${header})
        add_dependencies(vistrane vistrane_${namespace})
        target_include_directories(vistrane PRIVATE ${PROJECT_BINARY_DIR})
    endfunction()
    return()
endif()

# The build runs the rest of this file as a script.

function(read_shader name result)
    file(READ ${FOLDER}/${name} text)
    string(REGEX MATCHALL "#include \"[^\"]+\"" directives "${text}")
    foreach(directive IN LISTS directives)
        string(REGEX REPLACE "#include \"(.+)\"" "\\1" included "${directive}")
        read_shader(${included} body)
        string(REPLACE "${directive}" "${body}" text "${text}")
    endforeach()
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(code "// Generated from the files in shaders/.\n#pragma once\n\nnamespace Calvenor::Vistrane::Engine::${NAMESPACE} {\n")
foreach(name IN LISTS FILES)
    read_shader(${name} source)
    string(MAKE_C_IDENTIFIER ${name} identifier)
    string(APPEND code "\ninline constexpr char ${identifier}[] = R\"glsl(${source})glsl\";\n")
endforeach()
file(WRITE ${HEADER} "${code}\n}\n")
