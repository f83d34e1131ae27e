// The environment every test of the main program runs in: a private
// settings root and configuration folder, the test data and the
// installation folder, each handed in as a variable of its own.
#ifndef DOMORA2_TESTS_TEST_ENVIRONMENT_H
#define DOMORA2_TESTS_TEST_ENVIRONMENT_H

#include <QString>

// What is wrong with the test environment, empty when nothing is: a
// variable that is missing, that holds another variable's text, or whose
// folder does not exist.
QString TestEnvironmentProblems();

#endif
