// vlm_dump's --ship: the run continues in vlm_ship (ship_command.h).
#include "dump/ship_command.h"

#include "dump/ship/shipper_program.h"

dump_status dump_ship_command(const dump_options &, char **argv)
{
    return dump_run_shipper(argv);
}
