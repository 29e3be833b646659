#pragma once

// What the windows show of a drawing: its notices as message boxes.

#include "autogen/Drawing.h"

namespace tolvane::autogen {

// Shows the notices of `outcome` in order: error and information boxes with
// their captions, plain messages.
void showDrawNotices(const DrawOutcome& outcome);

// A drawing as the Auto Generation page runs it: drawPapers, then its
// notices shown. Returns whether a test was generated.
bool generateTest(const GenerationRequest& request, const QStringList& sections,
                  db::Connection& bank, RandomSource& random, DrawProgress& progress,
                  GeneratedTestList& test);
bool generateTest(const GenerationRequest& request, const QStringList& sections,
                  db::Connection& bank, RandomSource& random, DrawProgress& progress,
                  GeneratedTestList& test, const DrawOptions& options, GeneratedTestList& testB);

} // namespace tolvane::autogen
