#include "port_handlers.h"
