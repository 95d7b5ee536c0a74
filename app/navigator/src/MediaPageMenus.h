#pragma once
// What the page menu's handlers share: the page record an entry carries.

class QObject;
class TOpticalDriveData;

// The record a menu entry carries in its Tag, null for any other sender.
TOpticalDriveData* MenuEntryRecord(QObject* sender);
