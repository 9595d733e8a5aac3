/*
 * Declares a plain lock that passes because the file name contains "Tests.".
 */
#include <mutex>
std::mutex forTheTest;
