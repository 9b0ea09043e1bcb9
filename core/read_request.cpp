#include "read_request.h"
