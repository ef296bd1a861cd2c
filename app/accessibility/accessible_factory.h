#pragma once

// Gives the program's own objects what a screen reader needs of them where Qt's interfaces fall
// short: a time read-out is named by the caption over it and has the seconds it shows as its
// value; the announcer is a notification. Installed once, before the first of them is asked for;
// later calls do nothing.
void installAccessibleFactory();

class QObject;

// Lets go of the interface made for object so far, if any: one made while the object was being
// built, before it got what it is read by (a caption naming it), would be kept as it was. The
// next query makes it anew.
void renewAccessibleInterface(QObject *object);
