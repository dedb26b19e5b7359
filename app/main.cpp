// VelorPlayer [-min] [FILE | FOLDER] [-install | -uninstall] [FileRelation=LIST]:
// the player. A second start hands its command line to the running player.
#include "app/entry/program_entry.h"

int main(int argc, char** argv) { return velor::RunPlayer(argc, argv); }
