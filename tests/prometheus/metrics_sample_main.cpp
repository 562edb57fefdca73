// Prints the exposition of the sample sensors, for promtool to check.
#include <iostream>

#include "metrics_sample.h"
#include "metrics_text.h"

int main()
{
    std::cout << RenderMetrics(SampleSensors(), "1.0.0");
    return 0;
}
