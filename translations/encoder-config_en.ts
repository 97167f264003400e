<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>ChangeRecordView</name>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="20"/>
        <location filename="../src/ui/change_record_view.cpp" line="53"/>
        <source>通讯记录</source>
        <translation>Change record</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="26"/>
        <location filename="../src/ui/change_record_view.cpp" line="56"/>
        <location filename="../src/ui/change_record_view.cpp" line="98"/>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="27"/>
        <source>按日期</source>
        <translation>By date</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="38"/>
        <location filename="../src/ui/change_record_view.cpp" line="58"/>
        <source>从</source>
        <translation>From</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="39"/>
        <location filename="../src/ui/change_record_view.cpp" line="60"/>
        <source>到</source>
        <translation>To</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="40"/>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="42"/>
        <location filename="../src/ui/change_record_view.cpp" line="83"/>
        <source>导出 CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="83"/>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="98"/>
        <source>编号</source>
        <translation>No.</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="98"/>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="98"/>
        <source>程序</source>
        <translation>Program</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="98"/>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="98"/>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="99"/>
        <source>异常码</source>
        <translation>Exception</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="99"/>
        <source>写入</source>
        <translation>Written</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="99"/>
        <source>读回</source>
        <translation>Read back</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="99"/>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="121"/>
        <source>全部端口</source>
        <translation>All ports</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="140"/>
        <source>显示 %1 条，共 %2 条</source>
        <translation>Showing %1 of %2</translation>
    </message>
    <message>
        <location filename="../src/ui/change_record_view.cpp" line="148"/>
        <source>无法导出到 %1：%2</source>
        <translation>Cannot export to %1: %2</translation>
    </message>
</context>
<context>
    <name>ConfigSave</name>
    <message>
        <location filename="../src/encoder/config_save.cpp" line="11"/>
        <source>%1输入有误，请输入 %2 之间的整数</source>
        <translation>%1: type a whole number from %2</translation>
    </message>
    <message>
        <location filename="../src/encoder/config_save.cpp" line="19"/>
        <source>%1尚未读取，请先读取参数</source>
        <translation>%1 has not been read yet: read the parameters first</translation>
    </message>
    <message>
        <location filename="../src/encoder/config_save.cpp" line="21"/>
        <source>%1未选择，请从列表中选择一项</source>
        <translation>%1: nothing chosen; choose an entry of the list</translation>
    </message>
</context>
<context>
    <name>EncoderSearch</name>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="35"/>
        <source>%1 波特、%2</source>
        <translation>%1 baud, %2</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="72"/>
        <source>请先在“端口号”中选择或输入要搜索的串口</source>
        <translation>First choose or type the port to search in &quot;Port&quot;</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="80"/>
        <source>正在 %1 上搜索编码器…</source>
        <translation>Searching for the encoder on %1…</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="80"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="83"/>
        <location filename="../src/ui/encoder_search.cpp" line="195"/>
        <source>搜索编码器</source>
        <translation>Find the encoder</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="119"/>
        <source>正在 %1 上尝试 %2（%3/%4）</source>
        <translation>Trying %2 on %1 (%3 of %4)</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="141"/>
        <source>在 %1 上找到了编码器</source>
        <translation>Found the encoder on %1</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="142"/>
        <source>tcp:// 线路的通讯参数是串口服务器自己的，本工具无法更改。要把编码器恢复为 115200 波特、无校验，请用 rfc2217:// 连接该服务器，或在服务器上设置。</source>
        <translation>The line settings of a tcp:// line are the device server&apos;s own, and this tool cannot change them. To set the encoder back to 115200 baud, no parity, connect to the server with rfc2217://, or set the server.</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="156"/>
        <source>tcp:// 线路只能以串口服务器自己的通讯参数尝试，本工具无法更改它们；用 rfc2217:// 连接该服务器，可逐一尝试全部 %1 种通讯参数。</source>
        <translation>A tcp:// line can be tried at its device server&apos;s own line settings only, which this tool cannot change; connected with rfc2217://, all %1 settings can be tried one by one.</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="163"/>
        <source>无法打开串口（%1）。</source>
        <translation>The port cannot be opened (%1).</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="166"/>
        <source>尝试了 %1 种通讯参数后线路断开（%2）。</source>
        <translation>The line was lost after %1 settings were tried (%2).</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="172"/>
        <source>全部 %1 种通讯参数都没有应答：请检查接线和电源。</source>
        <translation>None of the %1 line settings was answered: check the wiring and the power.</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="175"/>
        <source>在 %1 上没有找到编码器</source>
        <translation>No encoder found on %1</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="183"/>
        <source>在 %1 上找到了编码器（%2），但无法读取它的配置</source>
        <translation>Found the encoder on %1 (%2), but its configuration cannot be read</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="187"/>
        <source>在 %1 上找到了编码器：%2</source>
        <translation>Found the encoder on %1: %2</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="188"/>
        <source>本工具总以 115200 波特、无校验打开串口，无法在这些通讯参数下与它通讯。
把编码器恢复为 115200 波特、无校验，然后重新打开串口？</source>
        <translation>This tool always opens the port at 115200 baud, no parity, and cannot talk to the encoder at these settings.
Set the encoder back to 115200 baud, no parity, and open the port again?</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="190"/>
        <source>恢复</source>
        <translation>Set back</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="192"/>
        <source>正在把编码器恢复为 115200 波特、无校验…</source>
        <translation>Setting the encoder back to 115200 baud, no parity…</translation>
    </message>
    <message>
        <location filename="../src/ui/encoder_search.cpp" line="215"/>
        <source>无法恢复编码器的通讯参数</source>
        <translation>The encoder&apos;s line settings could not be set back</translation>
    </message>
</context>
<context>
    <name>Field</name>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="12"/>
        <source>通讯地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="13"/>
        <source>通讯波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="14"/>
        <source>校验位</source>
        <translation>Check</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="15"/>
        <source>通讯协议</source>
        <translation>Protocol</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="16"/>
        <source>计圈模式</source>
        <translation>Turns</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="17"/>
        <source>工作模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="18"/>
        <source>旋转方向</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="19"/>
        <source>每圈分辨率</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="20"/>
        <source>齿轮选择</source>
        <translation>Gears</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="21"/>
        <source>电流上限</source>
        <translation>Curr. max</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="22"/>
        <source>电流下限</source>
        <translation>Curr. min</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="23"/>
        <source>循环值</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="24"/>
        <source>往复值</source>
        <translation>Stroke</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="25"/>
        <source>上限位置</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="26"/>
        <source>下限位置</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="28"/>
        <source>置位值</source>
        <translation>Preset value</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="45"/>
        <source>当前位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="103"/>
        <location filename="../src/encoder/register_map.cpp" line="105"/>
        <source>0 到 %1</source>
        <translation>0 to %1</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="117"/>
        <source>主动</source>
        <translation>Active</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="117"/>
        <source>被动</source>
        <translation>Polled</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="119"/>
        <source>单圈</source>
        <translation>1 turn</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="119"/>
        <source>多圈</source>
        <translation>Multi</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="121"/>
        <source>往复</source>
        <translation>Stroke</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="121"/>
        <source>循环</source>
        <translation>Modulo</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="121"/>
        <source>测速</source>
        <translation>Rate</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="123"/>
        <source>顺时针</source>
        <translation>CW</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="123"/>
        <source>逆时针</source>
        <translation>CCW</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="125"/>
        <source>6组</source>
        <translation>6 sets</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="125"/>
        <source>7组</source>
        <translation>7 sets</translation>
    </message>
    <message>
        <location filename="../src/encoder/register_map.cpp" line="127"/>
        <source>无校验</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <location filename="../src/ui/accessible_names.cpp" line="29"/>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <location filename="../src/ui/accessible_names.cpp" line="36"/>
        <source>检测结果</source>
        <translation>Check result</translation>
    </message>
    <message>
        <location filename="../src/ui/accessible_names.cpp" line="41"/>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <location filename="../src/ui/accessible_names.cpp" line="46"/>
        <source>位置未更新</source>
        <translation>Position not updated</translation>
    </message>
    <message>
        <location filename="../src/ui/accessible_names.cpp" line="51"/>
        <source>%1未更新</source>
        <translation>%1 not updated</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="33"/>
        <source>绝对值编码器配置工具</source>
        <translation>Absolute Encoder Configuration </translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="127"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="159"/>
        <location filename="../src/ui/form1.cpp" line="334"/>
        <source>端口号</source>
        <translation>Port</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="247"/>
        <location filename="../src/ui/form1.cpp" line="337"/>
        <location filename="../src/ui/form1.cpp" line="506"/>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="248"/>
        <source>读取参数</source>
        <translation>Read</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="249"/>
        <source>保存配置</source>
        <translation>Save</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="250"/>
        <source>置位</source>
        <translation>Preset</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="251"/>
        <source>零位校正</source>
        <translation>Zero</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="337"/>
        <location filename="../src/ui/form1.cpp" line="506"/>
        <source>关闭串口</source>
        <translation>Close port</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="551"/>
        <source>本次写入未能记入通讯记录</source>
        <translation>This write could not be added to the change record</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="594"/>
        <source>保存配置将改变编码器的通讯参数</source>
        <translation>The save changes the encoder&apos;s line settings</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="594"/>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="651"/>
        <source>保存后编码器只在 %1 波特、%2 下通讯，而本工具总以 115200 波特、无校验打开串口：此后无法再与它通讯。
要找回它，请用 工具 &gt; 搜索编码器，它能把编码器恢复为 115200、无校验。
按“取消”不保存。</source>
        <translation>Once saved, the encoder talks at %1 baud, %2 only, while this tool always opens the port at 115200 baud, no parity: it cannot talk to the encoder any more.
To get it back, use Tools &gt; Find encoder, which sets the encoder back to 115200, no parity.
&quot;Cancel&quot; saves nothing.</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="672"/>
        <source>无法导入配置文件 %1</source>
        <translation>Cannot import the configuration file %1</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="673"/>
        <source>窗口中的参数未改变。</source>
        <translation>No field of the window has changed.</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="678"/>
        <source>配置已导入，尚未保存</source>
        <translation>Imported; not saved yet</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="687"/>
        <source>无法导出配置文件 %1</source>
        <translation>Cannot export the configuration file %1</translation>
    </message>
    <message>
        <location filename="../src/ui/form1.cpp" line="690"/>
        <source>配置已导出</source>
        <translation>Exported</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="36"/>
        <source>配置文件 (*.json);;所有文件 (*)</source>
        <translation>Configuration files (*.json);;All files (*)</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="103"/>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="104"/>
        <source>导入配置(&amp;I)…</source>
        <translation>&amp;Import configuration…</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="105"/>
        <source>导出配置(&amp;E)…</source>
        <translation>&amp;Export configuration…</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="106"/>
        <source>退出(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="107"/>
        <source>工具(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="108"/>
        <source>搜索编码器(&amp;S)…</source>
        <translation>&amp;Find encoder…</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="109"/>
        <source>语言(&amp;L)</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="113"/>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="114"/>
        <source>使用手册(&amp;M)</source>
        <translation>&amp;Manual</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="115"/>
        <source>关于(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="155"/>
        <source>导入配置</source>
        <translation>Import configuration</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="169"/>
        <source>导出配置</source>
        <translation>Export configuration</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="182"/>
        <source>使用手册</source>
        <translation>Manual</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="183"/>
        <source>1. 在“端口号”中选择或输入串口，按“打开串口”：配置参数自动读取，当前位置随后每秒刷新五次。
2. 修改参数后按“保存配置”写入编码器；“读取参数”重新读取；在“置位”旁输入数值后按“置位”设定当前位置。
3. 文件 &gt; 导出配置 把窗口中的参数存为文件，导入配置 把文件读入窗口，再按“保存配置”写入编码器。
4. 编码器的波特率或校验位改变后，本工具无法再与它通讯：用 工具 &gt; 搜索编码器 找回它并恢复为 115200、无校验。</source>
        <translation>1. Choose or type the port in &quot;Port&quot; and press &quot;Open port&quot;: the configuration is read, then the position is shown five times a second.
2. Change the fields and press &quot;Save&quot; to write them to the encoder; &quot;Read&quot; reads them again; type a value beside &quot;Preset&quot; and press it to preset the position.
3. File &gt; Export configuration writes the fields to a file, Import configuration reads one into the fields; &quot;Save&quot; then writes them to the encoder.
4. Once the encoder&apos;s baud rate or parity has changed, this tool cannot talk to it: Tools &gt; Find encoder finds it and sets it back to 115200, no parity.</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="199"/>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <location filename="../src/ui/mainwindow.cpp" line="200"/>
        <source>%1 %2

绝对值编码器的配置工具：RS485 上的 MODBUS RTU 主站。</source>
        <translation>%1 %2

The configuration tool of an absolute encoder: a MODBUS RTU master on RS485.</translation>
    </message>
    <message>
        <location filename="../src/ui/commissioning_tools.cpp" line="32"/>
        <source>位置曲线(&amp;P)</source>
        <translation>&amp;Position curve</translation>
    </message>
    <message>
        <location filename="../src/ui/commissioning_tools.cpp" line="33"/>
        <source>通讯记录(&amp;R)</source>
        <translation>Change &amp;record</translation>
    </message>
</context>
<context>
    <name>PositionPlot</name>
    <message>
        <location filename="../src/ui/position_view.cpp" line="60"/>
        <source>位置曲线</source>
        <translation>Position curve</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="208"/>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
</context>
<context>
    <name>PositionView</name>
    <message>
        <location filename="../src/ui/position_view.cpp" line="261"/>
        <source>位置曲线</source>
        <translation>Position curve</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="281"/>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="281"/>
        <source>%1 分钟</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="283"/>
        <location filename="../src/ui/position_view.cpp" line="338"/>
        <source>时间跨度</source>
        <translation>Time span</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="287"/>
        <location filename="../src/ui/position_view.cpp" line="443"/>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="292"/>
        <source>自动量程</source>
        <translation>Auto range</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="305"/>
        <location filename="../src/ui/position_view.cpp" line="340"/>
        <source>下限</source>
        <translation>Low</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="306"/>
        <location filename="../src/ui/position_view.cpp" line="342"/>
        <source>上限</source>
        <translation>High</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="313"/>
        <location filename="../src/ui/position_view.cpp" line="620"/>
        <source>导出 CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="316"/>
        <location filename="../src/ui/position_view.cpp" line="619"/>
        <source>导出 PNG</source>
        <translation>Export PNG</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="443"/>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="324"/>
        <location filename="../src/ui/position_view.cpp" line="326"/>
        <location filename="../src/ui/position_view.cpp" line="489"/>
        <source>—</source>
        <translation>—</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="321"/>
        <location filename="../src/ui/position_view.cpp" line="491"/>
        <source>当前计数 %1</source>
        <translation>Count %1</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="322"/>
        <location filename="../src/ui/position_view.cpp" line="492"/>
        <source>速度 %1 计数/秒</source>
        <translation>Speed %1 counts/s</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="323"/>
        <location filename="../src/ui/position_view.cpp" line="497"/>
        <source>增加</source>
        <translation>rising</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="323"/>
        <location filename="../src/ui/position_view.cpp" line="500"/>
        <source>减少</source>
        <translation>falling</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="324"/>
        <location filename="../src/ui/position_view.cpp" line="503"/>
        <source>静止</source>
        <translation>still</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="323"/>
        <location filename="../src/ui/position_view.cpp" line="324"/>
        <location filename="../src/ui/position_view.cpp" line="508"/>
        <source>方向 %1</source>
        <translation>Direction %1</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="325"/>
        <location filename="../src/ui/position_view.cpp" line="509"/>
        <source>圈数 %1</source>
        <translation>Turns %1</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="326"/>
        <location filename="../src/ui/position_view.cpp" line="510"/>
        <source>圈数 %1（每圈分辨率未读）</source>
        <translation>Turns %1 (resolution not read)</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="327"/>
        <location filename="../src/ui/position_view.cpp" line="511"/>
        <source>最小 %1</source>
        <translation>Min %1</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="328"/>
        <location filename="../src/ui/position_view.cpp" line="512"/>
        <source>最大 %1</source>
        <translation>Max %1</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="540"/>
        <source>时间 %1 秒到 0 秒，计数 %2 到 %3</source>
        <translation>Time %1 s to 0 s, count %2 to %3</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="329"/>
        <location filename="../src/ui/position_view.cpp" line="552"/>
        <source>光标：指向曲线读出时间和计数</source>
        <translation>Cursor: point at the curve to read time and count</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="330"/>
        <location filename="../src/ui/position_view.cpp" line="555"/>
        <source>光标 %1 秒  计数 %2</source>
        <translation>Cursor %1 s  count %2</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="331"/>
        <location filename="../src/ui/position_view.cpp" line="556"/>
        <source>光标 %1 秒  无数据</source>
        <translation>Cursor %1 s  no data</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="599"/>
        <location filename="../src/ui/position_view.cpp" line="611"/>
        <source>无法导出到 %1：%2</source>
        <translation>Cannot export to %1: %2</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="619"/>
        <source>PNG 图像 (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <location filename="../src/ui/position_view.cpp" line="620"/>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
</context>
<context>
    <name>SerialError</name>
    <message>
        <location filename="../src/serial/serialerror.cpp" line="21"/>
        <source>串口号无效，请从列表中选择串口，或输入 COM 加串口号（例如 COM3）或设备路径（例如 /dev/ttyUSB0）。</source>
        <translation>Not a port: choose one from the list, or type COM and its number (COM3, say) or a device path (/dev/ttyUSB0, say).</translation>
    </message>
    <message>
        <location filename="../src/serial/serialerror.cpp" line="25"/>
        <source>串口号无效，请从列表中选择串口，或输入 COM 加串口号（例如 COM3）。</source>
        <translation>Not a port: choose one from the list, or type COM and its number (COM3, say).</translation>
    </message>
    <message>
        <location filename="../src/serial/serialerror.cpp" line="29"/>
        <source>该串口不存在，请检查串口号，或确认串口线和 USB 转换器已连接。</source>
        <translation>There is no such port: check its number, or that the cable and the USB adapter are plugged in.</translation>
    </message>
    <message>
        <location filename="../src/serial/serialerror.cpp" line="32"/>
        <source>没有打开该串口的权限。请将当前用户加入 dialout 组：sudo usermod -aG dialout $USER，然后注销并重新登录。</source>
        <translation>No permission to open the port. Add the user to the dialout group: sudo usermod -aG dialout $USER, then log out and in again.</translation>
    </message>
    <message>
        <location filename="../src/serial/serialerror.cpp" line="36"/>
        <source>没有打开该串口的权限，请以有权限的用户运行本程序。</source>
        <translation>No permission to open the port: run the program as a user who has it.</translation>
    </message>
    <message>
        <location filename="../src/serial/serialerror.cpp" line="38"/>
        <source>该串口已被其他程序占用，请关闭占用它的程序后重试。</source>
        <translation>Another program holds the port: close it and try again.</translation>
    </message>
    <message>
        <location filename="../src/serial/serialerror.cpp" line="43"/>
        <source>串口连接已断开，请检查串口线或 USB 转换器，然后重新打开串口。</source>
        <translation>The port went away: check the cable or the USB adapter, then open the port again.</translation>
    </message>
    <message>
        <location filename="../src/serial/serialerror.cpp" line="47"/>
        <source>网络地址无效，请输入 tcp://主机:端口 或 rfc2217://主机:端口（例如 rfc2217://192.168.1.10:4001）。</source>
        <translation>Not a network address: type tcp://HOST:PORT or rfc2217://HOST:PORT (rfc2217://192.168.1.10:4001, say).</translation>
    </message>
    <message>
        <location filename="../src/serial/serialerror.cpp" line="51"/>
        <source>无法解析主机名：%1。请检查主机名是否正确。</source>
        <translation>The host name cannot be resolved: %1. Check the name.</translation>
    </message>
    <message>
        <location filename="../src/serial/serialerror.cpp" line="53"/>
        <source>连接被拒绝：%1。请检查串口服务器的地址和端口，以及该端口的服务是否已开启。</source>
        <translation>The connection was refused: %1. Check the device server&apos;s address and port, and that its service is on.</translation>
    </message>
    <message>
        <location filename="../src/serial/serialerror.cpp" line="57"/>
        <source>无法连接到 %1：主机不可达或连接超时。请检查网络和串口服务器。</source>
        <translation>Cannot connect to %1: the host is unreachable or did not answer. Check the network and the device server.</translation>
    </message>
    <message>
        <location filename="../src/serial/serialerror.cpp" line="60"/>
        <source>连接已断开：%1。请检查网络和串口服务器，然后重新打开串口。</source>
        <translation>The connection was closed: %1. Check the network and the device server, then open the port again.</translation>
    </message>
    <message>
        <location filename="../src/serial/serialerror.cpp" line="80"/>
        <source>串口操作失败，请检查串口后重试。</source>
        <translation>The port failed: check it and try again.</translation>
    </message>
</context>
<context>
    <name>Session</name>
    <message>
        <location filename="../src/ui/form1.cpp" line="461"/>
        <location filename="../src/conversation/session.cpp" line="245"/>
        <source>串口错误</source>
        <translation>Port error</translation>
    </message>
    <message>
        <location filename="../src/conversation/session.cpp" line="49"/>
        <source>保存配置无应答</source>
        <translation>No answer to the save</translation>
    </message>
    <message>
        <location filename="../src/conversation/session.cpp" line="53"/>
        <source>置位无应答</source>
        <translation>No answer to the preset</translation>
    </message>
    <message>
        <location filename="../src/conversation/session.cpp" line="59"/>
        <source>置位被拒绝</source>
        <translation>The encoder refused the preset</translation>
    </message>
    <message>
        <location filename="../src/conversation/session.cpp" line="60"/>
        <source>保存配置被拒绝</source>
        <translation>The encoder refused the save</translation>
    </message>
    <message>
        <location filename="../src/conversation/session.cpp" line="183"/>
        <source>正在加载配置参数</source>
        <translation>Loading the configuration</translation>
    </message>
    <message>
        <location filename="../src/conversation/session.cpp" line="209"/>
        <source>串口关闭</source>
        <translation>Port closed</translation>
    </message>
    <message>
        <location filename="../src/conversation/session.cpp" line="222"/>
        <source>配置参数加载失败，请检查设备后重试</source>
        <translation>Loading the configuration failed; check the device and try again</translation>
    </message>
    <message>
        <location filename="../src/conversation/scheduler.cpp" line="22"/>
        <location filename="../src/conversation/scheduler.cpp" line="30"/>
        <source>读取参数中</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <location filename="../src/conversation/scheduler.cpp" line="24"/>
        <source>保存配置中</source>
        <translation>Saving…</translation>
    </message>
    <message>
        <location filename="../src/conversation/scheduler.cpp" line="26"/>
        <source>置位中</source>
        <translation>Presetting…</translation>
    </message>
    <message>
        <location filename="../src/conversation/reply_transition.cpp" line="32"/>
        <source>数据超范围溢出</source>
        <translation>A value is out of range</translation>
    </message>
    <message>
        <location filename="../src/conversation/reply_transition.cpp" line="72"/>
        <source>配置参数读取成功</source>
        <translation>Configuration read</translation>
    </message>
    <message>
        <location filename="../src/conversation/reply_transition.cpp" line="92"/>
        <source>保存配置参数成功</source>
        <translation>Saved to the encoder</translation>
    </message>
</context>
</TS>
