# Embedded fonts, art and texts. Every file below src/resources/{fonts,art,text} becomes a
# BinaryData entry named after the file (the dot becomes an underscore, dashes are dropped).
# The art is drawn by tools/art/generate.py and the fonts fetched by tools/art/fetch_fonts.sh;
# both results are committed, so building needs neither.
file(GLOB LOWTIDE_RESOURCE_FILES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/src/resources/fonts/*.ttf
  ${CMAKE_CURRENT_SOURCE_DIR}/src/resources/art/*.svg
  ${CMAKE_CURRENT_SOURCE_DIR}/src/resources/art/*.png
  ${CMAKE_CURRENT_SOURCE_DIR}/src/resources/text/*.txt)

juce_add_binary_data(LowtideBinaryData
  HEADER_NAME BinaryData.h
  NAMESPACE BinaryData
  SOURCES ${LOWTIDE_RESOURCE_FILES})
set_target_properties(LowtideBinaryData PROPERTIES POSITION_INDEPENDENT_CODE ON)

# Public, so that everything built on the plug-in's code (tests, tools) sees BinaryData.h too.
target_link_libraries(VeltruneLowtide PUBLIC LowtideBinaryData)

# JUCE regenerates the table only when its list of inputs changes; editing a picture in place
# must rebuild it too.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_LowtideBinaryData/JuceLibraryCode/BinaryData1.cpp
  APPEND
  DEPENDS ${LOWTIDE_RESOURCE_FILES})
