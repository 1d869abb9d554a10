/*
 * Runs the image viewer on the machine that pc::runProgram supplies.
 */
#include "imagetools/peeker/image_viewer.h"
#include "pc/program.h"

int main(int argc, char** argv) {
  return pc::runProgram(argc, argv, peeker::programInfo(), peeker::runImageViewer);
}
