<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>encoder-cli</name>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="27"/>
        <source>Keys:</source>
        <translation>键：</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="37"/>
        <source>%1(read also shows %2, %3 and %4; write ignores them)

Exit status: 0 done; 1 the port or the encoder failed; 2 bad input, nothing sent.
See encoder-cli(1).</source>
        <translation>%1（read 还显示 %2、%3 和 %4；write 忽略它们）

退出状态：0 完成；1 串口或编码器失败；2 输入有误，未发送任何内容。
参见 encoder-cli(1)。</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="114"/>
        <source>Configure an absolute encoder on an RS485 line (MODBUS RTU) from a script.</source>
        <translation>在脚本中配置 RS485 线路（MODBUS RTU）上的绝对值编码器。</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="129"/>
        <source>Options</source>
        <translation>选项</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="130"/>
        <source>this text</source>
        <translation>显示本说明</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="140"/>
        <source>COMn, %1, tcp://HOST:PORT or rfc2217://HOST:PORT
(scan: may be repeated); default: the first port the window
would list (scan: every one)</source>
        <translation>COMn、%1、tcp://HOST:PORT 或 rfc2217://HOST:PORT
（scan：可重复给出）；默认：窗口列出的第一个串口
（scan：每一个）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="149"/>
        <source>4800, 9600, 19200, 38400, 57600 or 115200 (default 115200)</source>
        <translation>4800、9600、19200、38400、57600 或 115200（默认 115200）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="153"/>
        <source>none, odd or even (or 无校验, ODD, EVEN; default none)</source>
        <translation>none、odd 或 even（或 无校验、ODD、EVEN；默认 none）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="157"/>
        <source>slave address 0 to 247 (default 0, as the window)</source>
        <translation>从站地址 0 至 247（默认 0，与窗口相同）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="161"/>
        <source>wait for an answer to begin, per try (default: the time the
request and its answer take on the line, plus 100; on a network
line 1000 more and twice the connect&apos;s round trip)</source>
        <translation>每次尝试等待应答开始的时间（默认：请求及其应答在线路上
所需的时间加 100；网络线路再加 1000 和两倍的连接往返时间）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="168"/>
        <source>further tries of an unanswered request (default 2; scan 0)</source>
        <translation>未获应答的请求再试的次数（默认 2；scan 为 0）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="174"/>
        <source>write, set: write a new baud rate or parity even over tcp://,
whose device server keeps its own line settings (no read-back)</source>
        <translation>write、set：即使经 tcp://（其设备服务器保持自己的线路设置）
也写入新的波特率或校验（不回读）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="176"/>
        <source>output for programs</source>
        <translation>供程序读取的输出</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="178"/>
        <source>keep no record of the change in the record the window keeps too</source>
        <translation>不把这次修改记入通讯记录（窗口也使用该记录）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="179"/>
        <source>the program&apos;s version</source>
        <translation>程序的版本</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="182"/>
        <source>Station options</source>
        <translation>工位选项</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="184"/>
        <source>also preset each encoder&apos;s position, then read it back</source>
        <translation>同时置位每个编码器的位置，然后回读</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="188"/>
        <source>append one JSON line per encoder (continued if it exists)</source>
        <translation>每个编码器追加一行 JSON（文件已存在则续写）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="192"/>
        <source>end after N encoders (default: at SIGINT or SIGTERM)</source>
        <translation>完成 N 个编码器后结束（默认：收到 SIGINT 或 SIGTERM 时）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="198"/>
        <source>put KEY=VALUE in every log line (operator, batch, ...);
may be given more than once</source>
        <translation>在每行日志中写入 KEY=VALUE（操作员、批次……）；
可多次给出</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="203"/>
        <source>run PROGRAM after each encoder, its log line on standard
input (a program and its arguments; no shell)</source>
        <translation>每个编码器之后运行 PROGRAM，其日志行作为标准
输入（一个程序及其参数；不经 shell）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="208"/>
        <source>a failed --on-result ends the station</source>
        <translation>--on-result 失败时结束工位</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="211"/>
        <source>try a failed encoder again N times where it stands (default 0;
on a terminal Enter tries it again)</source>
        <translation>失败的编码器原地再试 N 次（默认 0；
在终端上按 Enter 再试一次）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="222"/>
        <source>this command&apos;s arguments and options</source>
        <translation>本命令的参数和选项</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="245"/>
        <source>a configuration in read --json&apos;s form; - reads standard input</source>
        <translation>read --json 格式的配置参数；- 读取标准输入</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="248"/>
        <source>the fields to change, each as KEY=VALUE (see Keys), such as
baud=9600 parity=even</source>
        <translation>要修改的字段，每个写作 KEY=VALUE（见“键”），例如
baud=9600 parity=even</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="252"/>
        <source>the position the encoder takes now, a whole number from 0 to
2147483647</source>
        <translation>编码器现在取的位置，0 至 2147483647 的
整数</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="256"/>
        <source>the configuration every encoder gets, in read --json&apos;s form;
- reads standard input</source>
        <translation>每个编码器得到的配置参数，read --json 格式；
- 读取标准输入</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="321"/>
        <source>Usage: encoder-cli [OPTIONS] COMMAND [ARGUMENTS]</source>
        <translation>用法：encoder-cli [OPTIONS] COMMAND [ARGUMENTS]</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="329"/>
        <source>Commands:</source>
        <translation>命令：</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="395"/>
        <source>the configuration, check result, version and position</source>
        <translation>配置参数、检测结果、版本和位置</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="396"/>
        <source>write a configuration in read --json&apos;s form, then read it back</source>
        <translation>写入 read --json 格式的配置参数，然后回读</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="399"/>
        <source>change named fields: read, change, write all 19 registers,
read back</source>
        <translation>修改指定字段：读取、修改、写入全部 19 个寄存器，
回读</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="401"/>
        <source>preset the position (0 to 2147483647), then read it back</source>
        <translation>置位位置（0 至 2147483647），然后回读</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="403"/>
        <source>print the position five times a second until interrupted</source>
        <translation>每秒显示五次位置，直到被中断</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="404"/>
        <source>find the encoder at any of its 6 baud rates x 3 parities</source>
        <translation>在 6 种波特率 x 3 种校验中寻找编码器</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="406"/>
        <source>a production station: wait for an encoder, write FILE, read it
back, log it, wait for the next one (see Station options)</source>
        <translation>生产工位：等待编码器，写入 FILE，回读，
记入日志，再等下一个（见“工位选项”）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="525"/>
        <source>--no-record is an option of write, set and preset, which record the change they make</source>
        <translation>--no-record 是 write、set 和 preset 的选项，只有它们会记录所做的修改</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="20"/>
        <source>a whole number</source>
        <translation>整数</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="37"/>
        <source>; the write was not acknowledged, so the encoder may hold the old or the new configuration</source>
        <translation>；写入未获确认，因此编码器可能保存着旧的或新的配置参数</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="48"/>
        <source>; the position was not preset</source>
        <translation>；位置未置位</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="51"/>
        <source>: the position may or may not be preset</source>
        <translation>：位置可能已置位，也可能未置位</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="54"/>
        <source>; the preset was not acknowledged, so the position may or may not be preset</source>
        <translation>；置位未获确认，因此位置可能已置位，也可能未置位</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="74"/>
        <source>cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="78"/>
        <source>standard input</source>
        <translation>标准输入</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="108"/>
        <source>; members of the %1 group may open it: sudo usermod -aG %1 $USER, then log in again</source>
        <translation>；%1 组的成员可以打开它：sudo usermod -aG %1 $USER，然后重新登录</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="146"/>
        <source>no serial port found; name one with --port</source>
        <translation>未找到串口；请用 --port 指定</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="148"/>
        <source>no serial port found that this user may open: permission denied on %1%2%3</source>
        <translation>未找到本用户可打开的串口：%1%2 拒绝访问%3</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="152"/>
        <source> and %1 more</source>
        <translation> 及另外 %1 个</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="163"/>
        <source>--port: %1 is no network address: tcp://HOST:PORT or rfc2217://HOST:PORT, the port from 1 to 65535</source>
        <translation>--port：%1 不是网络地址：应为 tcp://HOST:PORT 或 rfc2217://HOST:PORT，端口 1 至 65535</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="167"/>
        <source>--port: %1 is neither COMn (n from 1 to %2) nor %3, nor tcp://HOST:PORT or rfc2217://HOST:PORT</source>
        <translation>--port：%1 既不是 COMn（n 为 1 至 %2），也不是 %3，也不是 tcp://HOST:PORT 或 rfc2217://HOST:PORT</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="183"/>
        <source>cannot open %1: %2%3</source>
        <translation>无法打开 %1：%2%3</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="197"/>
        <source>the device server&apos;s own line settings</source>
        <translation>设备服务器自己的线路设置</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="204"/>
        <source>over tcp:// the device server keeps its own line settings</source>
        <translation>经 tcp:// 时设备服务器保持自己的线路设置</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="206"/>
        <source>the device server of %1 does not let the tool set its line settings, so it keeps its own</source>
        <translation>%1 的设备服务器不允许本工具设置其线路，因此保持自己的设置</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="214"/>
        <source>is the encoder set to another baud rate or parity? encoder-cli --port %1 scan tries all %2</source>
        <translation>编码器是否设为其他波特率或校验？encoder-cli --port %1 scan 会尝试全部 %2 种</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="218"/>
        <source>is the device server&apos;s line set to the encoder&apos;s baud rate and parity? %1, so encoder-cli --port %2 scan tries only those, one setting (rfc2217:// lets it try all %3)</source>
        <translation>设备服务器的线路是否设为编码器的波特率和校验？%1，因此 encoder-cli --port %2 scan 只尝试这一种设置（rfc2217:// 可尝试全部 %3 种）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="227"/>
        <source>%1, %2</source>
        <translation>%1，%2</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="238"/>
        <source>the encoder&apos;s address is now %1, which no request can name (a MODBUS line takes 1 to %2); it answers at address 0 only%3</source>
        <translation>编码器的地址现在是 %1，任何请求都无法指定它（MODBUS 线路上为 1 至 %2）；它只在地址 0 应答%3</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="245"/>
        <source>, so the read-back goes there</source>
        <translation>，因此在地址 0 回读</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="251"/>
        <source>the encoder now answers at address %1; reading back there</source>
        <translation>编码器现在在地址 %1 应答；在该地址回读</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="13"/>
        <source>unknown key %1; the keys are %2</source>
        <translation>未知的键 %1；可用的键为 %2</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="38"/>
        <source>0 to %1</source>
        <translation>0 至 %1</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="44"/>
        <source>%1 (registers %2) holds %3, outside %4, as the erased memory of a new unit does; no configuration write covers it: encoder-cli preset 0 repairs it, as does the station&apos;s --preset</source>
        <translation>%1（寄存器 %2）的值为 %3，超出 %4，新设备未写过的存储即是如此；写入配置参数不涉及它：encoder-cli preset 0 可修复，工位的 --preset 也可以</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="73"/>
        <source>not a JSON object: %1</source>
        <translation>不是 JSON 对象：%1</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="87"/>
        <source>%1: %2 is not a value; it takes %3</source>
        <translation>%1: %2 不是一个值；应为 %3</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="101"/>
        <source>missing key &quot;%1&quot; (%2, %3); a configuration names every field</source>
        <translation>缺少键“%1”（%2，%3）；配置参数须列出每个字段</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="114"/>
        <source>%1 is larger than 1 MiB (%2 bytes); a configuration in read --json&apos;s form is about 500 bytes</source>
        <translation>%1 大于 1 MiB（%2 字节）；read --json 格式的配置参数约为 500 字节</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="132"/>
        <source>%1 is not KEY=VALUE</source>
        <translation>%1 不是 KEY=VALUE</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="139"/>
        <source>%1 cannot be written%2</source>
        <translation>%1 不可写入%2</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="141"/>
        <source>; preset sets the position</source>
        <translation>；位置由 preset 置位</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="147"/>
        <source>%1 is given twice</source>
        <translation>%1 给出了两次</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="207"/>
        <source>? (unreadable: %1)</source>
        <translation>?（无法读取：%1）</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="212"/>
        <source>当前位置 (current position)</source>
        <translation>当前位置</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="214"/>
        <source>pass/fail</source>
        <translation>检测结果</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="216"/>
        <source>version</source>
        <translation>版本</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="225"/>
        <source>%1 (outside %2; encoder-cli preset 0 repairs it)</source>
        <translation>%1（超出 %2；encoder-cli preset 0 可修复）</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="110"/>
        <source>communication address</source>
        <translation>通讯地址</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="111"/>
        <source>baud rate</source>
        <translation>通讯波特率</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="112"/>
        <source>parity</source>
        <translation>校验位</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="113"/>
        <source>communication protocol</source>
        <translation>通讯协议</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="114"/>
        <source>turn-counting mode</source>
        <translation>计圈模式</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="115"/>
        <source>working mode</source>
        <translation>工作模式</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="116"/>
        <source>direction of rotation</source>
        <translation>旋转方向</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="117"/>
        <source>resolution per turn</source>
        <translation>每圈分辨率</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="118"/>
        <source>gear selection</source>
        <translation>齿轮选择</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="119"/>
        <source>current upper limit</source>
        <translation>电流上限</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="120"/>
        <source>current lower limit</source>
        <translation>电流下限</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="121"/>
        <source>cycle value</source>
        <translation>循环值</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="122"/>
        <source>reciprocating value</source>
        <translation>往复值</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="123"/>
        <source>upper limit position</source>
        <translation>上限位置</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="124"/>
        <source>lower limit position</source>
        <translation>下限位置</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="148"/>
        <source>%1 from %2 to %3</source>
        <translation>%2 至 %3 的%1</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="151"/>
        <source>%1 is a fraction; it takes %2</source>
        <translation>%1 是小数；应为%2</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="154"/>
        <source>%1 is not %2</source>
        <translation>%1 不是%2</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="260"/>
        <source>a whole number from 0 to %1</source>
        <translation>0 至 %1 的整数</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="281"/>
        <source>%1: %2 is not one of %3</source>
        <translation>%1：%2 不是 %3 之一</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="282"/>
        <source>%1: %2 is not %3</source>
        <translation>%1：%2 不是%3</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_keys.cpp" line="294"/>
        <source>%1: %2 is a fraction; it takes %3</source>
        <translation>%1：%2 是小数；应为%3</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="89"/>
        <source>%1 is above %2, the highest address a MODBUS request can name; it takes 0 to %2 (0: the encoder whatever its own address, as the window asks)</source>
        <translation>%1 大于 %2，即 MODBUS 请求可指定的最高地址；应为 0 至 %2（0：不论编码器自身地址为何，与窗口的请求相同）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="172"/>
        <source>every frame sent and every byte read, on standard error</source>
        <translation>在标准错误输出上显示发送的每一帧和读到的每个字节</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="361"/>
        <source>--%1 takes no value</source>
        <translation>--%1 不带值</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="364"/>
        <location filename="../src/cli/cli_options.cpp" line="448"/>
        <source>--port needs a port name (COMn or %1)</source>
        <translation>--port 需要一个串口名（COMn 或 %1）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="365"/>
        <source>--%1 needs a value</source>
        <translation>--%1 需要一个值</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="384"/>
        <source>%1 needs a value</source>
        <translation>%1 需要一个值</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="386"/>
        <source>%1 is given more than once; give it once</source>
        <translation>%1 给出了不止一次；请只给一次</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="456"/>
        <source>--log needs a file name</source>
        <translation>--log 需要一个文件名</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="463"/>
        <source>--tag needs KEY=VALUE, such as operator=li, not %1</source>
        <translation>--tag 需要 KEY=VALUE，例如 operator=li，而不是 %1</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="468"/>
        <source>--tag %1 is given twice</source>
        <translation>--tag %1 给出了两次</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="474"/>
        <source>--on-result needs a program</source>
        <translation>--on-result 需要一个程序</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="487"/>
        <source>unknown option %1; see --help</source>
        <translation>未知的选项 %1；参见 --help</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="494"/>
        <source>no command given; one of %1 (see --help)</source>
        <translation>未给出命令；应为 %1 之一（参见 --help）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="496"/>
        <source>unknown command %1; one of %2</source>
        <translation>未知的命令 %1；应为 %2 之一</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="507"/>
        <source>%1 takes no arguments, not %2</source>
        <translation>%1 不带参数，不应给出 %2</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="511"/>
        <source>scan tries every baud rate and parity; --baud and --parity do not apply to it</source>
        <translation>scan 会尝试每种波特率和校验；--baud 和 --parity 对它无效</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="514"/>
        <source>only scan takes more than one --port</source>
        <translation>只有 scan 可接受多个 --port</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="518"/>
        <source>--preset, --log, --count, --tag, --on-result, --on-result-stops and --retry-failed are options of station</source>
        <translation>--preset、--log、--count、--tag、--on-result、--on-result-stops 和 --retry-failed 是 station 的选项</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="522"/>
        <source>--force-line-change is an option of write and set</source>
        <translation>--force-line-change 是 write 和 set 的选项</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="397"/>
        <source>write takes one file, or - for standard input</source>
        <translation>write 需要一个文件，或用 - 表示标准输入</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="400"/>
        <source>set takes one or more KEY=VALUE</source>
        <translation>set 需要一个或多个 KEY=VALUE</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="402"/>
        <source>preset takes one value, a whole number from 0 to 2147483647</source>
        <translation>preset 需要一个值，0 至 2147483647 的整数</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_options.cpp" line="408"/>
        <source>station takes one configuration file, or - for standard input</source>
        <translation>station 需要一个配置参数文件，或用 - 表示标准输入</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="147"/>
        <source>; encoder-cli set %1 repairs it, as does a write of a whole configuration</source>
        <translation>；encoder-cli set %1 可修复，写入完整的配置参数也可以</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="253"/>
        <source>the encoder refused the %1 (%2); shown as the window shows it</source>
        <translation>编码器拒绝了%1（%2）；按窗口的方式显示</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="32"/>
        <location filename="../src/cli/cli_run.cpp" line="318"/>
        <location filename="../src/cli/cli_run.cpp" line="422"/>
        <location filename="../src/cli/cli_run.cpp" line="427"/>
        <source>; nothing was written</source>
        <translation>；未写入任何内容</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="326"/>
        <source>the configuration moves the encoder from %1 to %2</source>
        <translation>该配置参数会把编码器从 %1 改为 %2</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="329"/>
        <source>the configuration may move the encoder to another baud rate or parity (what it is set to now cannot be read)</source>
        <translation>该配置参数可能把编码器改为其他波特率或校验（无法读取其当前设置）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="334"/>
        <source>%1; %2, so it cannot be read back after the write (--force-line-change)</source>
        <translation>%1；%2，因此写入后无法回读（--force-line-change）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="339"/>
        <source>%1, but %2: the encoder could not be reached again after the write; nothing was written</source>
        <translation>%1，但%2：写入后将无法再连接编码器；未写入任何内容</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="342"/>
        <source>use rfc2217://, whose line settings the tool sets and follows, or give --force-line-change to write it all the same (then set the device server&apos;s line to match)</source>
        <translation>请使用 rfc2217://（本工具可设置并跟随其线路设置），或给出 --force-line-change 照样写入（然后将设备服务器的线路设为相同）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="360"/>
        <source>: read it to see</source>
        <translation>：请读取查看</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="364"/>
        <source>written and acknowledged; the encoder now answers only at %1: set the device server&apos;s line to that, then encoder-cli --port %2 read</source>
        <translation>已写入并确认；编码器现在只在 %1 应答：请将设备服务器的线路设为该设置，然后 encoder-cli --port %2 read</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="371"/>
        <source>the encoder now answers at %1; reading back there</source>
        <translation>编码器现在在 %1 应答；在该设置下回读</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="375"/>
        <source>the configuration was written and acknowledged, but the read-back could not open the port</source>
        <translation>配置参数已写入并确认，但回读时无法打开串口</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="385"/>
        <source>the configuration was written and acknowledged, but the read-back failed: </source>
        <translation>配置参数已写入并确认，但回读失败：</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="394"/>
        <source>%1: written %2, the encoder holds %3</source>
        <translation>%1: 写入 %2，编码器保存的是 %3</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="401"/>
        <location filename="../src/tasks/scan.cpp" line="125"/>
        <source>the encoder does not hold what was written</source>
        <translation>编码器保存的不是写入的内容</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="449"/>
        <source>the preset was acknowledged, but its read-back failed: </source>
        <translation>置位已确认，但回读失败：</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="453"/>
        <source>the preset was acknowledged, but the encoder&apos;s preset registers hold %1, not %2</source>
        <translation>置位已确认，但编码器的置位寄存器保存的是 %1，而不是 %2</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="459"/>
        <source>the position was preset, but reading it failed: </source>
        <translation>位置已置位，但读取失败：</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="525"/>
        <source>trying %1 at %2</source>
        <translation>正在以 %2 尝试 %1</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="529"/>
        <source>scanning %1: %2 of %3, %4</source>
        <translation>正在搜索 %1：第 %2 个，共 %3 个，%4</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="566"/>
        <location filename="../src/cli/station.cpp" line="758"/>
        <source>the device server&apos;s line settings</source>
        <translation>设备服务器的线路设置</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="570"/>
        <source>  set to %1, %2, address %3</source>
        <translation>  设置为 %1、%2，地址 %3</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="575"/>
        <source>  configuration not shown: %1</source>
        <translation>  未显示配置参数：%1</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="627"/>
        <source>cannot write the output</source>
        <translation>无法写出输出</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="628"/>
        <source>cannot write the output: %1</source>
        <translation>无法写出输出：%1</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="266"/>
        <location filename="../src/master/encoder_link.cpp" line="221"/>
        <source>check read</source>
        <translation>检测结果的读取</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="33"/>
        <source>refused</source>
        <translation>被拒绝</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="128"/>
        <source>the change was made, but not recorded: </source>
        <translation>修改已完成，但未能记录：</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="280"/>
        <location filename="../src/master/encoder_link.cpp" line="230"/>
        <source>version read</source>
        <translation>版本的读取</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_environment.cpp" line="23"/>
        <source>and %1 more</source>
        <translation>另有 %1 条</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_environment.cpp" line="32"/>
        <source>nothing was sent</source>
        <translation>未发送任何内容</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="58"/>
        <source>it could not be started: %1</source>
        <translation>无法启动它：%1</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="67"/>
        <source>it did not end within %1 s, and was ended</source>
        <translation>它未在 %1 秒内结束，已被终止</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="72"/>
        <source>it was ended by a signal</source>
        <translation>它被信号终止</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="76"/>
        <source>it ended with exit status %1</source>
        <translation>它以退出状态 %1 结束</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="194"/>
        <source>the log %1: %2</source>
        <translation>日志 %1：%2</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="198"/>
        <source>cannot open the log %1: %2</source>
        <translation>无法打开日志 %1：%2</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="394"/>
        <source>interrupted before the configuration write</source>
        <translation>在写入配置参数之前被中断</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="421"/>
        <source>what it held before</source>
        <translation>与之前相同的内容</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="422"/>
        <source>1 field changed: %1</source>
        <translation>1 个字段已修改：%1</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="424"/>
        <source>%1 fields changed: %2</source>
        <translation>%1 个字段已修改：%2</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="429"/>
        <source>; read afterwards, it holds %1</source>
        <translation>；之后读取，它保存的是%1</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="460"/>
        <source>interrupted after the configuration write, before its read-back</source>
        <translation>在写入配置参数之后、回读之前被中断</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="468"/>
        <source>written and acknowledged, but the read-back could not open the port at %1</source>
        <translation>已写入并确认，但回读时无法以 %1 打开串口</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="484"/>
        <source>written and acknowledged, but the read-back failed: %1</source>
        <translation>已写入并确认，但回读失败：%1</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="494"/>
        <source>%1: wrote %2, holds %3</source>
        <translation>%1：写入 %2，保存的是 %3</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="501"/>
        <source>read-back differs in %1</source>
        <translation>回读不一致：%1</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="513"/>
        <source>the preset was acknowledged, but its read-back failed: %1</source>
        <translation>置位已确认，但回读失败：%1</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="518"/>
        <source>preset read-back differs: wrote %1, holds %2</source>
        <translation>置位回读不一致：写入 %1，保存的是 %2</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="524"/>
        <source>configured, but its check shows %1</source>
        <translation>已配置，但检测结果为 %1</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="605"/>
        <source>the line to %1 is back</source>
        <translation>与 %1 的线路已恢复</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="649"/>
        <source>answers at %1, not at the station&apos;s %2; set it with encoder-cli set, or see encoder-cli scan</source>
        <translation>它在 %1 应答，而不是工位的 %2；请用 encoder-cli set 设置，或参见 encoder-cli scan</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="661"/>
        <source>; waiting for the line to come back, trying once a second</source>
        <translation>；等待线路恢复，每秒尝试一次</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="695"/>
        <source>cannot write the log %1: %2; the station stops, and the last unit is not in the log</source>
        <translation>无法写入日志 %1：%2；工位停止，最后一个编码器未记入日志</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="720"/>
        <source>--on-result %1 failed for unit #%2: %3</source>
        <translation>--on-result %1 对编码器 #%2 失败：%3</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="725"/>
        <source>; the station stops, as --on-result-stops asks</source>
        <translation>；按 --on-result-stops 的要求，工位停止</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="754"/>
        <source>waiting for an encoder on %1 at %2</source>
        <translation>正在 %1 上以 %2 等待编码器</translation>
    </message>
    <message>
        <location filename="../src/cli/station.cpp" line="768"/>
        <source>the line to %1 was lost</source>
        <translation>与 %1 的线路已断开</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="110"/>
        <source>OK</source>
        <translation>成功</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="112"/>
        <source>FAILED</source>
        <translation>失败</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="114"/>
        <source>INTERRUPTED</source>
        <translation>已中断</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="116"/>
        <source>NOT CONFIGURED</source>
        <translation>未配置</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="118"/>
        <source>ALREADY CONFIGURED</source>
        <translation>已配置</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="135"/>
        <source>  try %1</source>
        <translation>  第 %1 次尝试</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="140"/>
        <source>  holds the configuration; not written again</source>
        <translation>  已保存该配置参数；不再写入</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="150"/>
        <source>  no field changed</source>
        <translation>  没有字段被修改</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="151"/>
        <source>  1 field changed: %1</source>
        <translation>  1 个字段已修改：%1</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="153"/>
        <source>  %1 fields changed: %2</source>
        <translation>  %1 个字段已修改：%2</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="157"/>
        <source>  preset %1</source>
        <translation>  置位值 %1</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="243"/>
        <source>1 unit: %1 OK, %2 failed</source>
        <translation>1 个编码器：%1 个成功，%2 个失败</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="246"/>
        <source>%1 units: %2 OK, %3 failed</source>
        <translation>%1 个编码器：%2 个成功，%3 个失败</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="251"/>
        <source>, %1 not configured</source>
        <translation>，%1 个未配置</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="253"/>
        <source>, %1 already configured</source>
        <translation>，%1 个已配置</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="256"/>
        <source>, %1 not logged</source>
        <translation>，%1 个未记入日志</translation>
    </message>
    <message>
        <location filename="../src/cli/station_log.cpp" line="259"/>
        <source>; %1 ms per unit (median)</source>
        <translation>；每个编码器 %1 ms（中位数）</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="79"/>
        <source>a value was expected</source>
        <translation>此处应为一个值</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="85"/>
        <location filename="../src/tasks/json_text.cpp" line="110"/>
        <source>the value of %1 must be a text or a number, not an object or a list</source>
        <translation>%1 的值必须是文本或数字，不能是对象或列表</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="94"/>
        <source>the key %1 appears twice</source>
        <translation>键 %1 出现了两次</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="109"/>
        <location filename="../src/tasks/json_text.cpp" line="143"/>
        <location filename="../src/tasks/json_text.cpp" line="196"/>
        <source>a JSON object must start with {</source>
        <translation>JSON 对象必须以 { 开始</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="128"/>
        <location filename="../src/tasks/json_text.cpp" line="211"/>
        <source>line %1, column %2: %3</source>
        <translation>第 %1 行，第 %2 列：%3</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="140"/>
        <source>the file is empty; a JSON object was expected</source>
        <translation>文件为空；此处应为一个 JSON 对象</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="146"/>
        <source>%1: %2 is far out of range</source>
        <translation>%1：%2 远远超出范围</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="149"/>
        <source>nothing may follow the object</source>
        <translation>对象之后不能再有内容</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="151"/>
        <source>a text is not closed with &quot;</source>
        <translation>文本没有以 &quot; 结束</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="153"/>
        <source>a control character must be escaped in a text</source>
        <translation>文本中的控制字符必须转义</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="156"/>
        <source>unknown escape \%1 in a text</source>
        <translation>文本中有未知的转义 \%1</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="159"/>
        <source>\u must be followed by four hex digits</source>
        <translation>\u 之后必须是四位十六进制数字</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="162"/>
        <location filename="../src/tasks/json_text.cpp" line="241"/>
        <source>the file is not valid UTF-8</source>
        <translation>文件不是有效的 UTF-8</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="164"/>
        <source>a digit was expected</source>
        <translation>此处应为数字</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="166"/>
        <source>a digit was expected after the decimal point</source>
        <translation>小数点之后应为数字</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="169"/>
        <source>a digit was expected in the exponent</source>
        <translation>指数中应为数字</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="172"/>
        <source>a key in double quotes was expected</source>
        <translation>此处应为双引号中的键</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="175"/>
        <source>a colon was expected after %1</source>
        <translation>%1 之后应为冒号</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="180"/>
        <source>a number may not start with 0</source>
        <translation>数字不能以 0 开头</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="181"/>
        <source>a comma or } was expected</source>
        <translation>此处应为逗号或 }</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="184"/>
        <source>the file ends where a value was expected</source>
        <translation>文件在应为一个值的地方结束</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="187"/>
        <source>a value was expected (a text in double quotes or a number)</source>
        <translation>此处应为一个值（双引号中的文本或数字）</translation>
    </message>
    <message>
        <location filename="../src/tasks/json_text.cpp" line="250"/>
        <source>not a JSON object</source>
        <translation>不是 JSON 对象</translation>
    </message>
    <message>
        <location filename="../src/tasks/line_choice.cpp" line="7"/>
        <source>no parity</source>
        <translation>无校验</translation>
    </message>
    <message>
        <location filename="../src/tasks/line_choice.cpp" line="8"/>
        <source>odd parity</source>
        <translation>奇校验</translation>
    </message>
    <message>
        <location filename="../src/tasks/line_choice.cpp" line="9"/>
        <source>even parity</source>
        <translation>偶校验</translation>
    </message>
    <message>
        <location filename="../src/tasks/line_choice.cpp" line="29"/>
        <source>%1 baud, %2</source>
        <translation>%1 波特、%2</translation>
    </message>
    <message>
        <location filename="../src/tasks/scan.cpp" line="45"/>
        <source>%1: the line settings of this connection are the device server&apos;s own; trying only those</source>
        <translation>%1：该连接的线路设置是设备服务器自己的；只尝试这一种</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="205"/>
        <location filename="../src/tasks/scan.cpp" line="65"/>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <location filename="../src/tasks/scan.cpp" line="85"/>
        <source>%1: cannot open it: %2</source>
        <translation>%1：无法打开：%2</translation>
    </message>
    <message>
        <location filename="../src/tasks/scan.cpp" line="143"/>
        <source>tried %1 of %2 settings</source>
        <translation>尝试了 %2 种设置中的 %1 种</translation>
    </message>
    <message>
        <location filename="../src/tasks/scan.cpp" line="152"/>
        <source>on %1 at any of its %2 line settings</source>
        <translation>%1：全部 %2 种线路设置都已尝试</translation>
    </message>
    <message>
        <location filename="../src/tasks/scan.cpp" line="157"/>
        <source>on %1 at the device server&apos;s own line settings, the only ones a tcp:// line has (rfc2217:// lets the tool set them): tried 1 of %2 settings</source>
        <translation>%1：只能以设备服务器自己的线路设置尝试（tcp:// 线路只有这一种；rfc2217:// 可由本工具设置）：尝试了 %2 种设置中的 1 种</translation>
    </message>
    <message>
        <location filename="../src/tasks/scan.cpp" line="165"/>
        <source>on %1: %2 before %3 was lost</source>
        <translation>%1：%3断开前%2</translation>
    </message>
    <message>
        <location filename="../src/tasks/scan.cpp" line="168"/>
        <source>the line to %1</source>
        <translation>与 %1 的线路</translation>
    </message>
    <message>
        <location filename="../src/tasks/scan.cpp" line="170"/>
        <source>the device</source>
        <translation>设备</translation>
    </message>
    <message>
        <location filename="../src/tasks/scan.cpp" line="173"/>
        <source>on %1: it could not be opened (%2), so no setting was tried</source>
        <translation>%1：无法打开（%2），因此没有尝试任何设置</translation>
    </message>
    <message>
        <location filename="../src/tasks/scan.cpp" line="183"/>
        <source>no encoder answered %1</source>
        <translation>没有编码器应答：%1</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="20"/>
        <source>1 try</source>
        <translation>尝试 1 次</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="21"/>
        <source>%1 tries</source>
        <translation>尝试 %1 次</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="28"/>
        <source>illegal function</source>
        <translation>非法功能</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="29"/>
        <source>illegal data address</source>
        <translation>非法数据地址</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="30"/>
        <source>illegal data value</source>
        <translation>非法数据值</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="31"/>
        <source>server device failure</source>
        <translation>从站设备故障</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="32"/>
        <source>acknowledge</source>
        <translation>确认（仍在处理）</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="33"/>
        <source>server device busy</source>
        <translation>从站设备忙</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="36"/>
        <source>exception code %1</source>
        <translation>异常码 %1</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="50"/>
        <source>; on a network line the answer may take longer than the %1 ms waited: try a longer --timeout</source>
        <translation>；在网络线路上，应答可能比等待的 %1 ms 更久：请试试更长的 --timeout</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="71"/>
        <source>at address %1</source>
        <translation>地址 %1</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="72"/>
        <source>at address %1 on %2</source>
        <translation>地址 %1，%2</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="87"/>
        <source>the encoder %1 reported a failure in the %2 (%3), so it may hold part of what was written</source>
        <translation>编码器（%1）报告%2出错（%3），因此它可能保存了部分写入的内容</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="96"/>
        <source>the encoder %1 refused the %2: %3</source>
        <translation>编码器（%1）拒绝了%2：%3</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="106"/>
        <source>no answer in time to the %1 %2: the encoder answered only %3 ms after the request, past the %4 ms timeout, and a late answer is not taken (%5); a longer --timeout may help</source>
        <translation>%1未及时应答（%2）：编码器在请求后 %3 ms 才应答，超过了 %4 ms 的超时，迟到的应答不予采用（%5）；更长的 --timeout 可能有帮助</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="119"/>
        <source>no answer to the %1 %2 (%3, %4 ms each)%5</source>
        <translation>%1无应答（%2）（%3，每次 %4 ms）%5</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="128"/>
        <source>no usable answer to the %1 %2 in %3: bad CRC, or not an answer to that request%4</source>
        <translation>%1没有可用的应答（%2，%3）：CRC 错误，或不是对该请求的应答%4</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="140"/>
        <source>the encoder</source>
        <translation>编码器</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="144"/>
        <source>the line to %1 was lost during the %2 (%3)%4</source>
        <translation>%2过程中与 %1 的线路断开（%3）%4</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="153"/>
        <source>the port failed during the %1: %2%3</source>
        <translation>%1过程中串口出错：%2%3</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="169"/>
        <source>configuration read</source>
        <translation>配置参数的读取</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="185"/>
        <source>0x%1 (top bit set)</source>
        <translation>0x%1（最高位为 1）</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="199"/>
        <source>register 0x%1 holds %2</source>
        <translation>寄存器 0x%1 的值为 %2</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="203"/>
        <source>; and in </source>
        <translation>；以及</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="210"/>
        <source>the encoder&apos;s configuration holds a value the tool does not handle in %1</source>
        <translation>编码器的配置参数中有本工具无法处理的值：%1</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="239"/>
        <source>position read</source>
        <translation>位置的读取</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="245"/>
        <source>the encoder&apos;s position 0x%1 has its top bit set; the tool handles 0 to 2147483647</source>
        <translation>编码器的位置 0x%1 最高位为 1；本工具处理 0 至 2147483647</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="254"/>
        <source>preset read</source>
        <translation>置位值的读取</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="260"/>
        <source>the encoder&apos;s preset registers hold 0x%1, which has its top bit set</source>
        <translation>编码器的置位寄存器的值为 0x%1，其最高位为 1</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="273"/>
        <source>the configuration is incomplete</source>
        <translation>配置参数不完整</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="277"/>
        <source>configuration write</source>
        <translation>配置参数的写入</translation>
    </message>
    <message>
        <location filename="../src/master/encoder_link.cpp" line="286"/>
        <source>preset write</source>
        <translation>置位值的写入</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="9"/>
        <source>no error</source>
        <translation>无错误</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="11"/>
        <source>bad port number</source>
        <translation>串口号无效</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="13"/>
        <source>bad settings</source>
        <translation>通讯参数无效</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="15"/>
        <source>device not found</source>
        <translation>设备不存在</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="17"/>
        <source>permission denied</source>
        <translation>没有权限</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="19"/>
        <source>device busy</source>
        <translation>设备被占用</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="21"/>
        <source>port not open</source>
        <translation>串口未打开</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="23"/>
        <source>port already open</source>
        <translation>串口已打开</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="25"/>
        <source>i/o error</source>
        <translation>输入输出错误</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="27"/>
        <source>device lost</source>
        <translation>设备已断开</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="29"/>
        <source>bad network address</source>
        <translation>网络地址无效</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="31"/>
        <source>host not found</source>
        <translation>找不到主机</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="33"/>
        <source>connection refused</source>
        <translation>连接被拒绝</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="35"/>
        <source>host unreachable</source>
        <translation>主机不可达</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="37"/>
        <source>connection closed by the device server</source>
        <translation>设备服务器关闭了连接</translation>
    </message>
    <message>
        <location filename="../src/serial/serial_error_name.cpp" line="39"/>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <location filename="../src/record/change_log.cpp" line="138"/>
        <source>cannot roll the record %1 over to %2</source>
        <translation>无法把通讯记录 %1 转存为 %2</translation>
    </message>
    <message>
        <location filename="../src/record/change_log.cpp" line="148"/>
        <source>cannot make the folder %1 for the record of changes</source>
        <translation>无法为通讯记录创建文件夹 %1</translation>
    </message>
    <message>
        <location filename="../src/record/change_log.cpp" line="165"/>
        <location filename="../src/record/change_log.cpp" line="181"/>
        <location filename="../src/record/change_log.cpp" line="212"/>
        <source>cannot write the record %1: %2</source>
        <translation>无法写入记录 %1：%2</translation>
    </message>
    <message>
        <location filename="../src/record/json_lines_log.cpp" line="83"/>
        <source>it is not a regular file; the log must be a file, which is created if it does not exist</source>
        <translation>它不是普通文件；日志必须是文件，不存在时会被创建</translation>
    </message>
    <message>
        <location filename="../src/record/json_lines_log.cpp" line="97"/>
        <source>another program is writing to it (a second station on the same log?); each must have a log of its own</source>
        <translation>另一个程序正在写入它（同一日志上的第二个工位？）；每个工位必须有自己的日志</translation>
    </message>
    <message>
        <location filename="../src/record/json_lines_log.cpp" line="103"/>
        <source>cannot lock it: %1</source>
        <translation>无法锁定它：%1</translation>
    </message>
    <message>
        <location filename="../src/record/json_lines_log.cpp" line="162"/>
        <source>cannot end its last line, which was cut off: %1</source>
        <translation>无法结束它被截断的最后一行：%1</translation>
    </message>
    <message>
        <location filename="../src/record/json_lines_log.cpp" line="170"/>
        <source>its last line was cut off (%1 bytes, from a crash or a power cut); its text is kept on that line as {&quot;cut_off&quot;: ...}, so that every line reads as JSON</source>
        <translation>它的最后一行被截断了（%1 字节，来自崩溃或断电）；其文本以 {&quot;cut_off&quot;: ...} 的形式保留在该行，使每一行都能按 JSON 读取</translation>
    </message>
    <message>
        <location filename="../src/record/json_lines_log.cpp" line="175"/>
        <source>its last line had lost its line end, which was added</source>
        <translation>它的最后一行缺少行尾，已补上</translation>
    </message>
    <message>
        <location filename="../src/record/file_lock_win.cpp" line="20"/>
        <source>the system could not lock it (error %1)</source>
        <translation>系统无法锁定它（错误 %1）</translation>
    </message>
    <message>
        <location filename="../src/cli/main.cpp" line="38"/>
        <source>standard output is closed</source>
        <translation>标准输出已关闭</translation>
    </message>
</context>
</TS>
