# kelmar_platform_sources(<list variable>): drops the sources of the other platform. A source
# named *_posix.cpp is built only on POSIX systems, one named *_win.cpp only on Windows.
function(kelmar_platform_sources var)
  set(sources ${${var}})
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win\\.cpp$")
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# kelmar_library(<name> <deps...>): one static library from every source of the calling folder,
# for this platform (kelmar_platform_sources).
function(kelmar_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  kelmar_platform_sources(sources)
  if(sources)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    # A folder without sources yet still gives a target others can link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# kelmar_test(<label> <deps...>): one Qt Test executable from every tst_*.cpp of the calling folder.
# It links kelmar_testsupport (a QApplication main), or the library TALMERO_TEST_SUPPORT names.
function(kelmar_test label)
  set(support kelmar_testsupport)
  if(TALMERO_TEST_SUPPORT)
    set(support ${TALMERO_TEST_SUPPORT})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  kelmar_platform_sources(sources)
  if(NOT sources)
    return()
  endif()
  set(target tst_${label})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${support} ${ARGN} Qt6::Test)
  target_compile_definitions(${target} PRIVATE
    TALMERO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    TALMERO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TALMERO_VERSION="${PROJECT_VERSION}")
  if(label STREQUAL "e2e" OR label STREQUAL "ui")
    # One CTest entry per test class, so that "ctest -j" runs the slow classes side by side and
    # a failure names its class.
    set(names)
    foreach(source ${sources})
      if(source MATCHES "/tst_[^/]*\\.cpp$")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
        file(STRINGS ${source} lines REGEX "^TALMERO_TEST\\(")
        foreach(line ${lines})
          string(REGEX REPLACE "^TALMERO_TEST\\(([A-Za-z0-9_]+)\\).*" "\\1" class "${line}")
          list(APPEND names ${class})
        endforeach()
      endif()
    endforeach()
    foreach(class ${names})
      add_test(NAME ${target}.${class} COMMAND ${target} -class ${class})
      set_tests_properties(${target}.${class} PROPERTIES LABELS ${label}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
    endforeach()
    if(label STREQUAL "ui")
      # The whole program once, so that a class depending on what an earlier one left shows;
      # and once more on a machine that has one proportional font only (its "monospace" is
      # DejaVu Sans), so that no result depends on the fonts installed.
      add_test(NAME ${target}.whole COMMAND ${target})
      set(fewfonts ${CMAKE_CURRENT_BINARY_DIR}/fewfonts)
      file(MAKE_DIRECTORY ${fewfonts})
      file(WRITE ${fewfonts}/fonts.conf
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        "  <dir>${fewfonts}/fonts</dir>\n  <cachedir>${fewfonts}/cache</cachedir>\n</fontconfig>\n")
      file(MAKE_DIRECTORY ${fewfonts}/fonts)
      foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
        if(EXISTS /usr/share/fonts/truetype/dejavu/${font})
          file(COPY /usr/share/fonts/truetype/dejavu/${font} DESTINATION ${fewfonts}/fonts)
        endif()
      endforeach()
      add_test(NAME ${target}.fewfonts COMMAND ${target})
      set_tests_properties(${target}.whole ${target}.fewfonts PROPERTIES LABELS ${label})
      set_tests_properties(${target}.whole PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
      set_tests_properties(${target}.fewfonts PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;FONTCONFIG_FILE=${fewfonts}/fonts.conf")
    endif()
    return()
  endif()
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES LABELS ${label}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()
