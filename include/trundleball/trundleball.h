#pragma once

// The whole public interface: terrains, sweeps and their contacts, the ball, the errors.
#include "trundleball/Ball.h"
#include "trundleball/Contact.h"
#include "trundleball/Error.h"
#include "trundleball/Export.h"
#include "trundleball/LoadWarnings.h"
#include "trundleball/Sweep.h"
#include "trundleball/Terrain.h"
