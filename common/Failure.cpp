/*
 * Joins a failure's parts into one sentence; the box form adds the full stop itself.
 */
#include "Failure.h"

std::string Describe(const Failure& failure, FailureLayout layout)
{
    if (layout == FailureLayout::Box)
        return "Could not " + failure.action + " " + failure.path + ":\n" + failure.reason + ".";
    return "could not " + failure.action + " " + failure.path + ": " + failure.reason;
}
