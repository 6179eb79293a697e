// The older spelling of availability, which GoogleTest's headers include. Nothing of ours uses it:
// the back ends spell availability with os/availability.h.
#pragma once
