/*
 * Hands the command line to the app and returns its result.
 */
#include <cstdio>

#include "app/App.h"

int main(int argc, char** argv) {
    return sky::app::run(argc, argv);
}
