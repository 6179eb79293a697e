// The Objective-C basics for 64-bit Arm, where BOOL is the C++ bool.
#pragma once

typedef bool BOOL;
#define YES __objc_yes
#define NO __objc_no

#ifndef nil
#define nil nullptr
#endif

#define OBJC_ROOT_CLASS __attribute__((objc_root_class))
