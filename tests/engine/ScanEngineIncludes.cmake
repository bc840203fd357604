# Fails naming every include line under the engine folder that reaches the processor, the
# sections, the plug-in framework or a GUI module.
file(GLOB_RECURSE files ${ENGINE_DIR}/*.h ${ENGINE_DIR}/*.cpp)
set(found "")
foreach(file ${files})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](processor/|sections/|juce_gui_|juce_audio_processors)")
  foreach(line ${lines})
    string(APPEND found "\n  ${file}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "The engine must not include these:${found}")
endif()
