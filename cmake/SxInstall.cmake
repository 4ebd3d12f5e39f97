# What `cmake --install` and the Debian package put where (FHS layout):
# the programs in bin/, what they read in share/salvorix/ (each program
# looks there from its own folder, see platform::DataDirOf), menu entries,
# theme icons, AppStream data, the polkit actions and the HTML manual under
# share/.
#
# The paths are literal (not GNUInstallDirs') because the programs find
# their data as ../share/salvorix from bin/.
set(SX_INSTALL_DATA share/salvorix)

# Program <TAB> its glyph <TAB> icon colour <TAB> its page of the HTML
# manual. The menu entries of the programs that read or write whole disks
# (resources/desktop/*.desktop.in) offer "Start as Administrator" through
# pkexec, under the polkit action that names them.
set(SX_DESKTOP_PROGRAMS
  "Salvorix	drive	#2A7AE2	salvorix"
  "Lumarine	photo	#D9480F	lumarine"
  "SalvorixForensic	case	#364FC7	salvorix"
  "Mendolith	repair	#2B8A3E	mendolith"
  "Kinoveld	film	#7048E8	kinoveld"
  "Spindlewarde	health	#C92A2A	spindlewarde"
  "Healthwisp	bulb	#E67700	healthwisp"
  "Bootwright	usb	#1098AD	bootwright")
set(SX_DESKTOP_ID_PREFIX example.salvorix)
# The programs started as root through pkexec (their polkit actions and
# menu entries' "Start as Administrator").
set(SX_ADMINISTRATOR_PROGRAMS Salvorix Lumarine SalvorixForensic Spindlewarde Bootwright)

set(_programs)
foreach(_row IN LISTS SX_DESKTOP_PROGRAMS)
  string(REPLACE "\t" ";" _row "${_row}")
  list(GET _row 0 _program)
  list(GET _row 3 _page)
  list(APPEND _programs ${_program})
  set(_manual_page_${_program} ${_page})
endforeach()
# The command-line program beside them, with its manual page.
install(TARGETS ${_programs} salvorix-cli RUNTIME DESTINATION bin)

# Compressed as Debian's policy wants them (gzip -9n: no name or time in
# the header, the same bytes on every build): the manual pages, the
# package's change log; beside the log its copyright file.
find_program(SX_GZIP gzip REQUIRED)
set(SX_VERSION ${PROJECT_VERSION})
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/changelog.in ${CMAKE_BINARY_DIR}/package_doc/in/changelog @ONLY)
# A manual page per desktop program: its AppStream summary and the page of
# the HTML manual. The AppStream files carry the suite's version.
set(_man_pages ${CMAKE_SOURCE_DIR}/cli/salvorix-cli.1)
foreach(_program IN LISTS _programs)
  set(_metainfo_file ${CMAKE_SOURCE_DIR}/resources/desktop/${SX_DESKTOP_ID_PREFIX}.${_program}.metainfo.xml.in)
  configure_file(${_metainfo_file} ${CMAKE_BINARY_DIR}/desktop/${SX_DESKTOP_ID_PREFIX}.${_program}.metainfo.xml @ONLY)
  file(READ ${_metainfo_file} _metainfo)
  if(NOT _metainfo MATCHES "<summary>([^<]+)</summary>")
    message(FATAL_ERROR "the AppStream file of ${_program} has no summary")
  endif()
  set(SX_MAN_SUMMARY ${CMAKE_MATCH_1})
  set(SX_MAN_PROGRAM ${_program})
  string(TOUPPER ${_program} SX_MAN_TITLE)
  set(SX_MAN_PAGE ${_manual_page_${_program}})
  set(SX_MAN_ADMIN)
  if(_program IN_LIST SX_ADMINISTRATOR_PROGRAMS)
    set(SX_MAN_ADMIN "Whole disks need administrator rights: the menu entry's action \"Start as\nAdministrator\" starts the program through\n.BR pkexec (1)\n(nothing is setuid).\n")
    if(_program MATCHES "^(Salvorix|Lumarine|SalvorixForensic)$")
      string(APPEND SX_MAN_ADMIN "Its drive lists count the disks the user may not read, with a button that\nstarts it again so.\n")
    endif()
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/resources/debian/program.1.in ${CMAKE_BINARY_DIR}/package_doc/in/${_program}.1 @ONLY)
  list(APPEND _man_pages ${CMAKE_BINARY_DIR}/package_doc/in/${_program}.1)
endforeach()
set(_gzipped)
foreach(_plain ${_man_pages} ${CMAKE_BINARY_DIR}/package_doc/in/changelog)
  get_filename_component(_name ${_plain} NAME)
  set(_copy ${CMAKE_BINARY_DIR}/package_doc/${_name})
  add_custom_command(
    OUTPUT ${_copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${_plain} ${_copy}
    COMMAND ${SX_GZIP} -9nf ${_copy}
    DEPENDS ${_plain}
    VERBATIM)
  list(APPEND _gzipped ${_copy}.gz)
endforeach()
add_custom_target(sx_package_doc ALL DEPENDS ${_gzipped})
list(FILTER _gzipped EXCLUDE REGEX "/changelog\\.gz$")
install(FILES ${_gzipped} DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/package_doc/changelog.gz ${CMAKE_SOURCE_DIR}/resources/debian/copyright
        DESTINATION share/doc/salvorix)

# What the programs of the build tree read from the build folder (their
# data folder, platform::DataDirOf): scripts/run builds it with the program.
add_custom_target(sx_program_data DEPENDS sx_header_file sx_translations sx_photo_translations
  sx_video_translations sx_monitor_translations sx_notifier_translations sx_bootable_translations
  sx_installed_texts)

# Data files the build writes beside the programs.
set(_languages EN DE FR IT ES JA CN KO DU BR HI)
set(_data_files ${SX_HEADER_FILE})
foreach(_template HeaderStartHTM HeaderEndHTM HashHeaderStartHTM HashHeaderEndHTM)
  list(APPEND _data_files ${CMAKE_BINARY_DIR}/${_template})
endforeach()
foreach(_code IN LISTS _languages)
  list(APPEND _data_files ${CMAKE_BINARY_DIR}/Eula_${_code}.pdf ${CMAKE_BINARY_DIR}/PE_Eula_${_code}.dat
       ${CMAKE_BINARY_DIR}/PE_HelpPro_${_code}.pdf)
endforeach()
install(FILES ${_data_files} DESTINATION ${SX_INSTALL_DATA})
foreach(_folder Translation PhotoTranslation VideoTranslation XVJTranslation TranslationQJ BootableTranslation)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/${_folder} DESTINATION ${SX_INSTALL_DATA})
endforeach()
# Bootwright's boot media: the UEFI loader comes from whoever builds the
# recovery drive, the boot files are downloaded into it.
install(DIRECTORY DESTINATION ${SX_INSTALL_DATA}/Resources/media)

# The HTML manual the Help buttons open (platform/HelpManual.h): copied
# beside the programs of the build folder, installed as the suite's
# documentation. Its pictures are the programs' screenshots, which the
# AppStream data names too: the first windows the windows_wm_x11 tests keep
# in build/screenshots/wm/, trimmed to the window (convert -trim).
set(_manual_source ${CMAKE_SOURCE_DIR}/resources/manual)
file(GLOB_RECURSE _manual_files CONFIGURE_DEPENDS RELATIVE ${_manual_source} ${_manual_source}/*)
foreach(_file IN LISTS _manual_files)
  configure_file(${_manual_source}/${_file} ${CMAKE_BINARY_DIR}/manual/${_file} COPYONLY)
endforeach()
install(DIRECTORY ${_manual_source}/ DESTINATION share/doc/salvorix/manual)

# Theme icons: 48, 128 and 256 pixel tiles drawn by tools/mkpictures, and a
# scalable SVG of the same tile written from the glyph.
set(_icon_dir ${CMAKE_BINARY_DIR}/desktop_icons)
set(_icon_table "# Theme icons of the programs (written by cmake/SxInstall.cmake)\n")
set(_icon_outputs)
foreach(_row IN LISTS SX_DESKTOP_PROGRAMS)
  string(REPLACE "\t" ";" _row "${_row}")
  list(GET _row 0 _program)
  list(GET _row 1 _glyph)
  list(GET _row 2 _colour)
  set(_id ${SX_DESKTOP_ID_PREFIX}.${_program})
  foreach(_size 48 128 256)
    string(APPEND _icon_table "${_size}x${_size}/apps/${_id}.png\ttile:${_glyph}\t${_size}x${_size}\t#FFFFFF,${_colour}\n")
    list(APPEND _icon_outputs ${_icon_dir}/pictures/${_size}x${_size}/apps/${_id}.png)
  endforeach()
  file(READ ${CMAKE_SOURCE_DIR}/resources/glyphs/${_glyph}.svg _svg)
  string(STRIP "${_svg}" _svg)
  string(REPLACE "currentColor" "#FFFFFF" _svg "${_svg}")
  # The glyph's drawing (24 x 24) in white, at three fifths of the tile.
  if(NOT _svg MATCHES "^<svg [^>]*viewBox=\"0 0 24 24\"([^>]*)>(.*)</svg>$")
    message(FATAL_ERROR "resources/glyphs/${_glyph}.svg is not a 24 x 24 glyph")
  endif()
  file(CONFIGURE OUTPUT ${_icon_dir}/scalable/apps/${_id}.svg CONTENT
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 24 24\"><rect x=\"0.05\" y=\"0.05\" width=\"23.9\" height=\"23.9\" rx=\"4.8\" fill=\"${_colour}\"/><g transform=\"translate(4.8 4.8) scale(0.6)\"${CMAKE_MATCH_1}>${CMAKE_MATCH_2}</g></svg>\n"
    @ONLY)
  install(FILES ${_icon_dir}/scalable/apps/${_id}.svg DESTINATION share/icons/hicolor/scalable/apps)
  foreach(_size 48 128 256)
    install(FILES ${_icon_dir}/pictures/${_size}x${_size}/apps/${_id}.png DESTINATION share/icons/hicolor/${_size}x${_size}/apps)
  endforeach()
  install(FILES ${CMAKE_BINARY_DIR}/desktop/${_id}.metainfo.xml DESTINATION share/metainfo)
endforeach()
file(CONFIGURE OUTPUT ${_icon_dir}/icons.tsv CONTENT "${_icon_table}")
file(GLOB _glyphs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/glyphs/*.svg)
find_path(SX_ROBOTO_DIR Roboto-Regular.ttf
  PATHS /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
  NO_DEFAULT_PATH REQUIRED)
find_program(SX_CONVERT convert REQUIRED)
add_custom_command(
  OUTPUT ${_icon_outputs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:sx_mkpictures> ${_icon_dir}/icons.tsv
          ${CMAKE_SOURCE_DIR}/resources/glyphs ${SX_ROBOTO_DIR}/Roboto-Bold.ttf ${_icon_dir} ${SX_CONVERT}
  DEPENDS sx_mkpictures ${_icon_dir}/icons.tsv ${_glyphs}
  COMMENT "Drawing the theme icons"
  VERBATIM)
add_custom_target(sx_desktop_icons ALL DEPENDS ${_icon_outputs})

# What names the installed programs by path, written at install time for
# the prefix installed to: the menu entries (their "Start as
# Administrator" action runs pkexec on the installed program) and the
# polkit actions of the programs that pkexec may start as root, each bound
# to its installed program (no general helper). Written straight into the
# tree (no file in the build folder that two installs at once would share).
set(_by_path)
foreach(_program IN LISTS _programs)
  list(APPEND _by_path
    "${CMAKE_SOURCE_DIR}/resources/desktop/${SX_DESKTOP_ID_PREFIX}.${_program}.desktop.in|share/applications/${SX_DESKTOP_ID_PREFIX}.${_program}.desktop")
endforeach()
list(APPEND _by_path
  "${CMAKE_SOURCE_DIR}/resources/desktop/example.salvorix.policy.in|share/polkit-1/actions/example.salvorix.policy")
install(CODE "
  set(SX_BINDIR \"\${CMAKE_INSTALL_PREFIX}/bin\")
  foreach(_sx_pair ${_by_path})
    string(REPLACE \"|\" \";\" _sx_pair \"\${_sx_pair}\")
    list(GET _sx_pair 0 _sx_template)
    list(GET _sx_pair 1 _sx_relative)
    file(READ \"\${_sx_template}\" _sx_text)
    string(CONFIGURE \"\${_sx_text}\" _sx_text @ONLY)
    set(_sx_target \"\${CMAKE_INSTALL_PREFIX}/\${_sx_relative}\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${_sx_target}\")
    file(WRITE \"\$ENV{DESTDIR}\${_sx_target}\" \"\${_sx_text}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_sx_target}\")
  endforeach()
  # polkit reads its actions from /usr/share/polkit-1/actions only.
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL \"/usr\" AND \"\$ENV{DESTDIR}\" STREQUAL \"\")
    message(NOTICE \"polkit reads its actions from /usr/share/polkit-1/actions only: for \\\"Start as Administrator\\\" \"
                   \"link them there: sudo ln -sf \${CMAKE_INSTALL_PREFIX}/share/polkit-1/actions/example.salvorix.policy \"
                   \"/usr/share/polkit-1/actions/\")
  endif()
")

# `cpack -G DEB` in the build folder: one package of the whole suite for
# /usr, its library dependencies computed by dpkg-shlibdeps; the outside
# programs the suite runs are recommended (each program says when one is
# missing).
set(CPACK_PACKAGE_NAME salvorix)
# All four numbers (CPack's default keeps three).
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vorlith)
set(CPACK_PACKAGE_CONTACT "Vorlith <support@salvorix.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Data recovery, photo and video repair and drive monitoring")
# Debian's long description: lines under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
  "Salvorix and its photo edition Lumarine recover deleted files and lost\npartitions, its forensic edition SalvorixForensic images evidence drives\ninto cases, Mendolith repairs photos, Kinoveld repairs videos, Spindlewarde\nand its notifier Healthwisp watch the drives' health, and Bootwright writes\na bootable recovery drive.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "smartmontools, ffmpeg, mplayer, parted, dosfstools, mtools, pkexec, xdg-utils, libreoffice-core")
# The programs are installed stripped (their symbols stay in the build).
set(CPACK_STRIP_FILES ON)
include(CPack)
