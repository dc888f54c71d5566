// Placeholder until the server harness lands.
#include "tests/support/ftp_servers.h"
