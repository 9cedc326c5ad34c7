# The tests' simulated stack on its own (QtCore only), so that tests and benchmarks both link it.
if(NOT TARGET kelmar_simlauncher)
  add_library(kelmar_simlauncher STATIC ${CMAKE_CURRENT_LIST_DIR}/simswitch.cpp ${CMAKE_CURRENT_LIST_DIR}/simswitch.h)
  target_include_directories(kelmar_simlauncher PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR})
  target_link_libraries(kelmar_simlauncher PUBLIC kelmar_ssh Qt6::Core)
  target_compile_definitions(kelmar_simlauncher PRIVATE TALMERO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
