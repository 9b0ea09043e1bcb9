#include "device_address.h"
