# Run by cpack once it has made the archive (CPACK_POST_BUILD_SCRIPTS):
# writes SHA256SUMS, as `sha256sum -c SHA256SUMS` reads it, into the folder
# where cpack then puts the archive (CPACK_PACKAGE_FILES still name the
# archive in cpack's own work folder at this point).
set(sums "")
foreach(file IN LISTS CPACK_PACKAGE_FILES)
  file(SHA256 "${file}" hash)
  get_filename_component(name "${file}" NAME)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${sums}")
