#pragma once
// Makes the platform's controls and components known to the layout reader.
// The application object does this when it is created.
void RegisterStandardClasses();
