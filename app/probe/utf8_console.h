#pragma once

// Makes the console show the UTF-8 the probe prints ("°C"); Windows consoles
// start on a legacy code page. Nothing to do elsewhere.
void UseUtf8Console();
