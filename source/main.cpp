/*
 * Does nothing but pass the arguments to `qorda::program::entry`.
 */
#include "app/module_program.h"

int main(int argc, char** argv)
{
    qorda::program::entry(argc, argv);
}
