// vlm_ship: the program that vlm_dump --ship runs (shipper_program.h), the
// one that links the senders. It reads the same command line as vlm_dump
// (dump_program.h) and runs --ship alone (ship_command.h); vlm_dump has
// answered every other command line before it would run vlm_ship, so
// any other is refused with vlm_dump's hint (DUMP_USAGE).
#include "dump/dump_program.h"
#include "dump/ship_command.h"

namespace {

dump_status ship_only(const dump_options &options, char **argv)
{
    if (options.mode == DUMP_MODE_SHIP)
        return dump_ship_command(options, argv);
    dump_print_help_hint();
    return DUMP_USAGE;
}

}  // namespace

int main(int argc, char **argv)
{
    return dump_program_main(argc, argv, ship_only);
}
