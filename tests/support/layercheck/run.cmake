# Runs the layer check on the fixture project next to this file, one configure per case.
# cmake -DTARGETS=<QuoravelTargets.cmake> -DWORK=<scratch folder> -DGENERATOR=<generator>
#       -DCXX=<compiler> -DMAKE=<make program> -P run.cmake
foreach(var TARGETS WORK GENERATOR CXX MAKE)
  if(NOT ${var})
    message(FATAL_ERROR "run.cmake needs -D${var}=...")
  endif()
endforeach()
set(fixture ${CMAKE_CURRENT_LIST_DIR})
file(REMOVE_RECURSE ${WORK})

function(fail text)
  set_property(GLOBAL APPEND PROPERTY failures "${text}")
endfunction()

function(configure_case case out_rc out_text)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${fixture} -B ${WORK} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
            -DCMAKE_MAKE_PROGRAM=${MAKE} -DQUORAVEL_TARGETS=${TARGETS} -DCASE=${case}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()

function(build_targets out_rc out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()

# expect_rejected(<case> <paths>...): configure fails and reports exactly these link paths.
function(expect_rejected case)
  configure_case(${case} rc text)
  if(rc EQUAL 0)
    fail("${case}: configure passed")
    return()
  endif()
  string(REGEX MATCHALL "\n +[A-Za-z0-9_:]+( -> [A-Za-z0-9_:]+)+" reported "${text}")
  list(TRANSFORM reported STRIP)
  set(expected ${ARGN})
  list(SORT reported)
  list(SORT expected)
  if(NOT reported STREQUAL expected)
    fail("${case}: reported [${reported}], expected [${expected}]\n${text}")
  endif()
endfunction()

configure_case(clean rc text)
if(NOT rc EQUAL 0)
  fail("clean: configure failed\n${text}")
else()
  build_targets(rc text window tst_core tst_window)
  if(NOT rc EQUAL 0)
    fail("clean: build failed\n${text}")
  endif()
endif()

expect_rejected(core_links_widget_library
  "masterdata_core -> shell -> Qt6::Widgets"
  "tst_core -> masterdata_core -> shell -> Qt6::Widgets")
expect_rejected(private_link_of_a_dependency
  "allocation_core -> platform -> Qt6::Widgets"
  "tst_core -> allocation_core -> platform -> Qt6::Widgets")
expect_rejected(qt_module_that_links_widgets
  "platform_core -> Qt6::PrintSupport -> Qt6::Widgets"
  "masterdata_core -> platform_core -> Qt6::PrintSupport -> Qt6::Widgets"
  "test_support_core -> platform_core -> Qt6::PrintSupport -> Qt6::Widgets"
  "tst_core -> test_support_core -> platform_core -> Qt6::PrintSupport -> Qt6::Widgets")
expect_rejected(plain_core_library_versionless_qt
  "extra_core -> Qt::Widgets -> Qt6::Widgets")
expect_rejected(alias_of_qt_widgets
  "extra_core -> Qt6::Widgets")
expect_rejected(core_test_links_widget_library
  "tst_misfiled -> shell -> Qt6::Widgets")
expect_rejected(conditional_link
  "masterdata_core -> shell -> Qt6::Widgets"
  "tst_core -> masterdata_core -> shell -> Qt6::Widgets")
expect_rejected(link_made_in_another_directory
  "masterdata_core -> platform -> Qt6::Widgets"
  "tst_core -> masterdata_core -> platform -> Qt6::Widgets")

# The header the widget library compiles stops a widget-free one.
configure_case(core_includes_widget_header rc text)
if(NOT rc EQUAL 0)
  fail("core_includes_widget_header: configure failed\n${text}")
else()
  build_targets(rc text records_core)
  if(rc EQUAL 0)
    fail("core_includes_widget_header: the widget-free library compiled")
  elseif(NOT text MATCHES "QtWidgets/QWidget in a widget-free target")
    fail("core_includes_widget_header: failed for another reason\n${text}")
  endif()
endif()

get_property(failures GLOBAL PROPERTY failures)
if(failures)
  list(JOIN failures "\n\n" report)
  message(FATAL_ERROR "${report}")
endif()
