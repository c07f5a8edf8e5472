# What `cmake --install` puts where a Linux desktop looks for it, and the Debian package that
# CPack makes of the same (scripts/package.sh).
include(GNUInstallDirs)
option(TAMSUREL_PACKAGE "Render the icon's PNGs and name the .deb's run-time dependencies (needs rsvg-convert and dpkg)" OFF)

# The metainfo file is installed under the component ID it gives.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS app/desktop/tamsurel.metainfo.xml)
file(STRINGS app/desktop/tamsurel.metainfo.xml app_id REGEX "<id>")
string(REGEX REPLACE ".*<id>(.+)</id>.*" "\\1" app_id "${app_id}")
install(TARGETS tamsurel tamsurel-loop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES app/desktop/tamsurel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES app/desktop/tamsurel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
  RENAME ${app_id}.metainfo.xml)
install(FILES app/desktop/tamsurel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES docs/tamsurel.1 docs/tamsurel-loop.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(TAMSUREL_PACKAGE)
  # Desktops that draw no SVG take the icon at these sizes.
  find_program(TAMSUREL_RSVG_CONVERT rsvg-convert REQUIRED)
  set(icon_pngs)
  foreach(size 48 128 256)
    set(png ${PROJECT_BINARY_DIR}/icons/${size}x${size}/tamsurel.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${TAMSUREL_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/app/desktop/tamsurel.svg
      DEPENDS ${PROJECT_SOURCE_DIR}/app/desktop/tamsurel.svg VERBATIM)
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    list(APPEND icon_pngs ${png})
  endforeach()
  add_custom_target(tamsurel_icon_pngs ALL DEPENDS ${icon_pngs})

  # dpkg-shlibdeps sees what the binaries link; not the FFmpeg libraries that the player opens
  # at run time (by the sonames of the headers it was built with), nor the font it draws with.
  # Without FFmpeg, WAVE, Vorbis and Opus still play: they are recommended.
  set(ffmpeg_packages)
  foreach(library libavformat libavcodec libswresample libavutil)
    string(REGEX MATCH "^[0-9]+" major "${FFMPEG_${library}_VERSION}")
    execute_process(COMMAND dpkg-query -S "*/${library}.so.${major}"
      OUTPUT_VARIABLE owners RESULT_VARIABLE status ERROR_QUIET)
    string(REGEX MATCH "^[^:,]+" owner "${owners}")
    if(NOT status EQUAL 0 OR owner STREQUAL "")
      message(FATAL_ERROR "no installed Debian package holds ${library}.so.${major}")
    endif()
    list(APPEND ffmpeg_packages ${owner})
  endforeach()
  list(JOIN ffmpeg_packages ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME tamsurel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tamsurel maintainers <maintainers@users.noreply.c-seed-ba08665c.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "loop player with spectrum bars")
set(CPACK_PACKAGE_DESCRIPTION "Plays a section of a sound file over and over while ten spectrum bars
show the frequency content at the play position. The section comes from the
text file \"spectrum loop time.csv\" in the working directory, read again on
every displayed frame. tamsurel-loop carries loop points between that file and
the loop tags of sound files.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Cairo, which tamsurel-loop opens at run time to draw seam --plot, is not seen by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, libcairo2")
include(CPack)
