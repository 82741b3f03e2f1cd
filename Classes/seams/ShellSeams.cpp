// The shell's and the platform layers' seams: application, display, views, web engine, logging.
#include "Classes/seams/PlayerSeams.h"

void AddShellSeams(std::vector<PlayerSeam>& seams)
{
    (void)seams;
}
