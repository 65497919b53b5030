# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The sample pictures: copied to "Samples" beside the built program at build
# time (cmake/install.cmake installs them beside the installed program). The
# pictures are made by our own generator (scripts/make-samples.sh) and kept in
# resources/Samples.

file(GLOB PICTOGRAVE_SAMPLE_PICTURES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/Samples/*")
set(PICTOGRAVE_BUILT_SAMPLES_DIR "${CMAKE_BINARY_DIR}/bin/Samples")

set(pictograve_built_samples)
foreach(picture IN LISTS PICTOGRAVE_SAMPLE_PICTURES)
  get_filename_component(picture_name "${picture}" NAME)
  set(built "${PICTOGRAVE_BUILT_SAMPLES_DIR}/${picture_name}")
  add_custom_command(OUTPUT "${built}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PICTOGRAVE_BUILT_SAMPLES_DIR}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${picture}" "${built}"
    DEPENDS "${picture}"
    VERBATIM)
  list(APPEND pictograve_built_samples "${built}")
endforeach()
add_custom_target(pictograve_sample_pictures ALL DEPENDS ${pictograve_built_samples})


add_subdirectory("${CMAKE_CURRENT_LIST_DIR}/sample-generator" "${CMAKE_BINARY_DIR}/sample-generator")
