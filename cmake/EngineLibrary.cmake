# The engine (src/engine, with the model declarations it reads) as a library of its own, compiled
# once and linked by the plug-in; the tests, the benchmarks and the tools get it through the
# plug-in's shared code, and tests/engine links it into a program of its own.
#
# Its include root holds only the engine and model folders, so an include of the processor, the
# sections or anything else of the plug-in fails to build here. It compiles against the headers
# of the framework's audio and DSP modules only; the modules' code comes from the program that
# links the engine, which compiles them once in its own configuration.
#
# It is an object library so that its objects join the plug-in's shared code in one archive with
# the framework's modules they call: a separate archive would come after that one on the link
# line, and the modules only the engine calls (the DSP module) would never be pulled in.
set(LOWTIDE_ENGINE_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/engine-include)
file(MAKE_DIRECTORY ${LOWTIDE_ENGINE_INCLUDE_ROOT})
foreach(folder engine model)
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/src/${folder} ${LOWTIDE_ENGINE_INCLUDE_ROOT}/${folder} SYMBOLIC)
endforeach()

file(GLOB_RECURSE LOWTIDE_ENGINE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/src/engine/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/engine/*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/src/model/*.h)
add_library(lowtide_engine OBJECT ${LOWTIDE_ENGINE_SOURCES})

# Built as the plug-in's shared code is, since its objects end up in the same plug-in binaries.
set_target_properties(lowtide_engine PROPERTIES
  POSITION_INDEPENDENT_CODE TRUE
  VISIBILITY_INLINES_HIDDEN TRUE
  C_VISIBILITY_PRESET hidden
  CXX_VISIBILITY_PRESET hidden)

# Its users name the engine's and the model's headers from src, as the plug-in's own code does.
# The framework's headers and configuration come without its sources (linking the module
# targets would compile the modules into the engine as well).
target_include_directories(lowtide_engine
  PRIVATE ${LOWTIDE_ENGINE_INCLUDE_ROOT}
  INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/src
  PUBLIC $<TARGET_PROPERTY:juce::juce_dsp,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(lowtide_engine
  PUBLIC $<TARGET_PROPERTY:juce::juce_dsp,INTERFACE_COMPILE_DEFINITIONS>
  PRIVATE ${LOWTIDE_FRAMEWORK_DEFINITIONS})
target_link_libraries(lowtide_engine
  PUBLIC PkgConfig::FFTW3F
  PRIVATE juce::juce_recommended_config_flags juce::juce_recommended_warning_flags)

# The stretcher's loops run over frame and spectrum lengths the compiler cannot know. GCC's
# default cost model below -O3 vectorises only loops whose length it knows, which leaves every
# one of them scalar in the builds that are tested and measured; the dynamic model vectorises
# them as -O3 does. Loops that choose between values by a comparison (a sample raised only where
# a gate left part of the overlap-add out) vectorise only where the compiler need not keep the
# floating-point exception flags exact, which nothing here reads. Nothing is reassociated, so the
# results are the same to the bit.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  file(GLOB LOWTIDE_STRETCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/engine/stretch/*.cpp)
  set_source_files_properties(${LOWTIDE_STRETCH_SOURCES} PROPERTIES COMPILE_OPTIONS "-fvect-cost-model=dynamic;-fno-trapping-math")
endif()
