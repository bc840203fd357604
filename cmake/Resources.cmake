# Embedded fonts, art and texts. Every file below src/resources/{fonts,art,text} becomes a
# BinaryData entry named after the file (dots and dashes become underscores).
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
