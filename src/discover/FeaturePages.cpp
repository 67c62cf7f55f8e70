#include "FeaturePages.h"

#include "AccountPages.h"
#include "ChatPages.h"
#include "CirclesPages.h"
#include "ContactsPages.h"
#include "PostsPages.h"
#include "ProfilePages.h"

void registerFeaturePages() {
  registerAccountPages();
  registerChatPages();
  registerCirclesPages();
  registerContactsPages();
  registerPostsPages();
  registerProfilePages();
}
