#pragma once

#include <string>

namespace vod {

// Minutes as the scheduler's duration text: 1440 gives "P1DT0H0M", 90 gives "PT1H30M", 5 gives
// "PT5M".
std::string MinutesToDuration(int minutes);
// A duration text back to minutes: days before "D" (in the part after "P", before any "T"), hours
// before "H" and minutes before "M" after "T"; seconds are ignored ("P1D" and "P1DT0H0M" both give
// 1440). Parts that are not numbers count as 0.
int DurationToMinutes(const std::string& duration);
// A choice of the settings page ("1 hour", "3 days", "5 minutes") as a duration text ("PT1H",
// "P3D", "PT5M"); a text without a blank (the restart count "0", "Immediately") is unchanged.
std::string DurationChoiceToText(const std::string& choice);

}  // namespace vod
