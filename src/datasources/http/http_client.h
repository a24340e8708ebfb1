#pragma once

// The HTTP client belongs to the runtime, which fetches templates and sends queued posts with it.
#include "http/http_client.h"
