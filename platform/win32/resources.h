// Resource numbers shared by reelrun.rc and the code.
#pragma once

#define kSplashBitmap 101
#define kProgramIcon 102
