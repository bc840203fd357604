# Hidden texts: a host program turns the table of plain texts into scrambled byte arrays at
# build time, so the plain texts never reach the compiler as string literals.
add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/tools/hidden-texts ${CMAKE_BINARY_DIR}/hidden-texts-tool)

set(LOWTIDE_HIDDEN_TEXT_DIR ${CMAKE_BINARY_DIR}/generated/hidden-texts)
set(LOWTIDE_HIDDEN_TEXT_TABLE ${LOWTIDE_HIDDEN_TEXT_DIR}/hidden-texts.table)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/src/services/hidden-texts.table ${LOWTIDE_HIDDEN_TEXT_TABLE} @ONLY)

add_custom_command(
  OUTPUT ${LOWTIDE_HIDDEN_TEXT_DIR}/HiddenTextStore.h ${LOWTIDE_HIDDEN_TEXT_DIR}/HiddenTextStore.cpp
  COMMAND lowtide-hidden-texts generate ${LOWTIDE_HIDDEN_TEXT_TABLE}
          ${LOWTIDE_HIDDEN_TEXT_DIR}/HiddenTextStore.h ${LOWTIDE_HIDDEN_TEXT_DIR}/HiddenTextStore.cpp
  DEPENDS lowtide-hidden-texts ${LOWTIDE_HIDDEN_TEXT_TABLE}
  COMMENT "Scrambling the hidden texts"
  VERBATIM)

target_sources(VeltruneLowtide PRIVATE
  ${LOWTIDE_HIDDEN_TEXT_DIR}/HiddenTextStore.h
  ${LOWTIDE_HIDDEN_TEXT_DIR}/HiddenTextStore.cpp)
target_include_directories(VeltruneLowtide PUBLIC ${LOWTIDE_HIDDEN_TEXT_DIR})

# The whole point of scrambling: no hidden text may survive in plain form in what ships.
if(LOWTIDE_BUILD_TESTS)
  add_test(NAME hidden_texts_absent_from_plugin_binaries
    COMMAND lowtide-hidden-texts scan ${LOWTIDE_HIDDEN_TEXT_TABLE}
            $<TARGET_FILE:VeltruneLowtide>
            $<GENEX_EVAL:$<TARGET_PROPERTY:VeltruneLowtide_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>)
  set_tests_properties(hidden_texts_absent_from_plugin_binaries PROPERTIES LABELS unit)
endif()
