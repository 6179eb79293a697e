// location-helper's entry: start-up, the process-wide objects, one command, one exit.
#include "common/command_line.h"
#include "common/program_exit.h"
#include "common/program_start.h"
#include "location-helper/commands.h"
#include "location-helper/locator.h"
#include "platform/geocoder.h"
#include "platform/location_manager.h"

int main(int argc, char** argv) {
  using namespace orvane;
  common::startProgram();
  // The process-wide object: made once, before any command runs, and kept until the process ends.
  location_helper::Locator locator(makeLocationManager(), makeGeocoder);
  return common::finish(location_helper::runCommand(common::commandLineWords(argc, argv), locator));
}
