// vlm_add --help and --version: the two command lines that ask vlm_add
// about itself instead of adding a measure.
#ifndef VLM_ADD_INFORMATION_OPTIONS_H
#define VLM_ADD_INFORMATION_OPTIONS_H

// When argv[1] is "--help" or "--version" and nothing follows it, writes the
// usage line or "vlm_add <version>" to the standard output stream, sets
// *status to 0 (1 when the write failed) and returns true. Returns false,
// and leaves *status alone, for every other command line.
bool vlm_print_information(int argc, char **argv, int *status);

#endif
