# quenra_windows_resources(TARGET "File description"): gives a Windows program its icon, its
# VERSIONINFO (from the project's version) and the manifest, through one .rc made here.
set(QUENRA_COMPANY "Quenra developers")
set(QUENRA_COPYRIGHT "Copyright (C) 2026-2027 Quenra developers")

function(quenra_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(QUENRA_RC_TARGET ${target})
  set(QUENRA_RC_DESCRIPTION "${description}")
  set(QUENRA_RC_ICON "${PROJECT_SOURCE_DIR}/resources/images/icon.ico")
  set(manifest "${PROJECT_SOURCE_DIR}/packaging/windows/quenra.manifest")
  if(MSVC)
    # The MSVC linker writes a manifest of its own and merges the ones listed as sources.
    set(QUENRA_RC_MANIFEST_LINE "")
    target_sources(${target} PRIVATE ${manifest})
  else()
    # 1 = CREATEPROCESS_MANIFEST_RESOURCE_ID, 24 = RT_MANIFEST
    set(QUENRA_RC_MANIFEST_LINE "1 24 \"${manifest}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${QUENRA_RC_ICON} ${manifest})
endfunction()
