// The work of a vlm_add run once its messages are set up: the argument
// count, the command line and the store add.
//
// vlm_add calls it after its installation and translation checks; the
// benchmarks' Qt-linked vlm_add calls it after constructing its application
// object, so that the two programs differ only in how they start.
#ifndef VLM_ADD_ADD_COMMAND_H
#define VLM_ADD_ADD_COMMAND_H

// Reads argv[1..argc-1] as vlm_add's command line (argc and argv as Qt's
// application object left them) and adds the measure to the store. Usage
// and argument errors are printed through vlm_print_message and give 1;
// otherwise the status is vlm_add_exit_status of the store's answer, which
// has reported its own failures. argv is only read.
int vlm_run_add(int argc, char **argv);

#endif
