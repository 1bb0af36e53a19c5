<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>BrumletBar::IslandBody</name>
    <message numerus="yes">
        <source>Copy %n</source>
        <translation>
            <numerusform>Copy %n</numerusform>
            <numerusform>Copy %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BrumletBar::PickerView</name>
    <message numerus="yes">
        <source>Copy %n</source>
        <translation>
            <numerusform>Copy %n</numerusform>
            <numerusform>Copy %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BrumletBar::TerminalCardView</name>
    <message numerus="yes">
        <source>%n more…</source>
        <translation>
            <numerusform>%n more…</numerusform>
            <numerusform>%n more…</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::OverviewCard</name>
    <message numerus="yes">
        <source>%n running</source>
        <translation>
            <numerusform>%n running</numerusform>
            <numerusform>%n running</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>terminals recorded</source>
        <translation>
            <numerusform>terminal recorded</numerusform>
            <numerusform>terminals recorded</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>commands today</source>
        <translation>
            <numerusform>command today</numerusform>
            <numerusform>commands today</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::SidebarIdentity</name>
    <message numerus="yes">
        <source>Recording %n terminals</source>
        <translation>
            <numerusform>Recording %n terminal</numerusform>
            <numerusform>Recording %n terminals</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BrumletKit::Presentation</name>
    <message numerus="yes">
        <source>%1 lines</source>
        <translation>
            <numerusform>%1 line</numerusform>
            <numerusform>%1 lines</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 → %2 lines</source>
        <translation>
            <numerusform>%1 → %2 line</numerusform>
            <numerusform>%1 → %2 lines</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>+%n lines</source>
        <translation>
            <numerusform>+%n line</numerusform>
            <numerusform>+%n lines</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n redacted</source>
        <translation>
            <numerusform>%n redacted</numerusform>
            <numerusform>%n redacted</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n commands</source>
        <translation>
            <numerusform>%n command</numerusform>
            <numerusform>%n commands</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n failed</source>
        <translation>
            <numerusform>%n failed</numerusform>
            <numerusform>%n failed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%ns ago</source>
        <translation>
            <numerusform>%ns ago</numerusform>
            <numerusform>%ns ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%nm ago</source>
        <translation>
            <numerusform>%nm ago</numerusform>
            <numerusform>%nm ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%nd ago</source>
        <translation>
            <numerusform>%nd ago</numerusform>
            <numerusform>%nd ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%nh ago</source>
        <translation>
            <numerusform>%nh ago</numerusform>
            <numerusform>%nh ago</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MenuState</name>
    <message numerus="yes">
        <source>Brumlet — %n commands running</source>
        <translation>
            <numerusform>Brumlet — %n command running</numerusform>
            <numerusform>Brumlet — %n commands running</numerusform>
        </translation>
    </message>
</context>
</TS>
