# Installs the build into a fresh prefix and checks that the installed quenra-cli runs and
# reaches its companion from there (a clean verb is answered by quenra-clean).
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(program quenra quenra-cli quenra-clean)
  if(NOT EXISTS ${PREFIX}/bin/${program})
    message(FATAL_ERROR "not installed: bin/${program}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/quenra-cli clean fast-scan no-such-place --dry-run
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "unknown fast-scan location: no-such-place")
  message(FATAL_ERROR "installed quenra-cli clean: status ${rc}, ${err}")
endif()
file(REMOVE_RECURSE ${PREFIX})
