// A stand-in's test controls, declared once in a list from which everything else about them
// comes. Its testing header defines the list as a macro of one parameter, X, with one entry
//
//     X(result, Name, (parameters), (arguments))
//
// for each control, the arguments naming the parameters in order (a result type with a comma in
// it needs an alias first); a comment on a control stands beside its entry. The header then
// declares the controls with ORVO_DECLARE_TEST_CONTROLS(list) in <name>::testing. The table the
// stand-in offers, the offer and the testing library's forwarders come from the same list (see
// TestAccessSupport.h): a control is added or changed in one place, beside the stand-in's own
// definition of it (in <name>::detail, beside the state it changes).
//
//     #define ORVO_KORD_TEST_CONTROLS(X)
//         /* Makes IsRunningBrisk answer inBrisk. */
//         X(void, SetRunningBrisk, (bool inBrisk), (inBrisk))
//     namespace Kord::testing
//     {
//     ORVO_DECLARE_TEST_CONTROLS(ORVO_KORD_TEST_CONTROLS)
//     }
//
// (each line of the list but its last ending in a backslash).
#pragma once

#define ORVO_TEST_CONTROL_DECLARATION(inResult, inName, inParameters, inArguments)                 \
    inResult inName inParameters;
#define ORVO_DECLARE_TEST_CONTROLS(inList) inList(ORVO_TEST_CONTROL_DECLARATION)
