# What a packager needs besides the program: licence, manuals, AppStream data, and the
# Debian package that CPack builds from the install rules (cpack -G DEB).

set(zettlix_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/zettlix)
set(zettlix_gz_dir ${PROJECT_BINARY_DIR}/packaging)

# Manuals and the changelog go in gzipped, as Debian policy asks; -n keeps the archives
# free of time stamps so that a rebuild gives the same bytes. The manuals name the
# project's version.
set(zettlix_gz_files)
foreach(source docs/man/zettlix.1 docs/man/zettlix-import.1 docs/man/zettlix-pg-setup.1
               docs/man/zettlix-pg-adduser.1 docs/man/zettlix-pg-cert.1
               packaging/changelog)
    get_filename_component(name ${source} NAME)
    set(input ${PROJECT_SOURCE_DIR}/${source})
    if(source MATCHES "^docs/man/")
        configure_file(${input} ${zettlix_gz_dir}/${name} @ONLY)
        set(input ${zettlix_gz_dir}/${name})
    endif()
    set(target ${zettlix_gz_dir}/${name}.gz)
    add_custom_command(OUTPUT ${target}
        COMMAND gzip -n -9 -c ${input} > ${target}
        DEPENDS ${input}
        VERBATIM)
    list(APPEND zettlix_gz_files ${target})
endforeach()
add_custom_target(zettlix_gz_files ALL DEPENDS ${zettlix_gz_files})

install(FILES ${zettlix_gz_dir}/zettlix.1.gz ${zettlix_gz_dir}/zettlix-import.1.gz
              ${zettlix_gz_dir}/zettlix-pg-setup.1.gz
              ${zettlix_gz_dir}/zettlix-pg-adduser.1.gz ${zettlix_gz_dir}/zettlix-pg-cert.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${zettlix_gz_dir}/changelog.gz
        DESTINATION ${zettlix_doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/data/org.zettlix.zettlix.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_PACKAGE_NAME zettlix)
set(CPACK_PACKAGE_VENDOR "The Zettlix developers")
set(CPACK_PACKAGE_CONTACT "The Zettlix developers <zettlix@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shared notes of a workgroup, in the notification area")
set(CPACK_PACKAGE_DESCRIPTION
    "Zettlix keeps the notes that a workgroup shares and lives as an icon in the
notification area. When another member creates, changes, deletes or restores a
note, the icon blinks; the user's own changes are never announced. A click on
the icon opens the notes window with the public notes, the user's own private
ones and a recycle bin. The notes live in an SQLite file for the users of one
machine or in a PostgreSQL database for a workgroup on several machines;
zettlix-import brings along the notes of the old program's shared tables.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://zettlix.example.org/)
# The libraries come from the binary; Qt's plugins, which it loads at run time, do not.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql-client, openssl")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
