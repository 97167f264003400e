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
        <location filename="../src/cli/cli_port.cpp" line="70"/>
        <source>cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="74"/>
        <source>standard input</source>
        <translation>标准输入</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="142"/>
        <source>no serial port found; name one with --port</source>
        <translation>未找到串口；请用 --port 指定</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="144"/>
        <source>no serial port found that this user may open: permission denied on %1%2%3</source>
        <translation>未找到本用户可打开的串口：%1%2 拒绝访问%3</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="147"/>
        <source> and %1 more</source>
        <translation> 及另外 %1 个</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="157"/>
        <source>--port: %1 is no network address: tcp://HOST:PORT or rfc2217://HOST:PORT, the port from 1 to 65535</source>
        <translation>--port：%1 不是网络地址：应为 tcp://HOST:PORT 或 rfc2217://HOST:PORT，端口 1 至 65535</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="161"/>
        <source>--port: %1 is neither COMn (n from 1 to %2) nor %3, nor tcp://HOST:PORT or rfc2217://HOST:PORT</source>
        <translation>--port：%1 既不是 COMn（n 为 1 至 %2），也不是 %3，也不是 tcp://HOST:PORT 或 rfc2217://HOST:PORT</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="196"/>
        <source>over tcp:// the device server keeps its own line settings</source>
        <translation>经 tcp:// 时设备服务器保持自己的线路设置</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="198"/>
        <source>the device server of %1 does not let the tool set its line settings, so it keeps its own</source>
        <translation>%1 的设备服务器不允许本工具设置其线路，因此保持自己的设置</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="206"/>
        <source>is the encoder set to another baud rate or parity? encoder-cli --port %1 scan tries all %2</source>
        <translation>编码器是否设为其他波特率或校验？encoder-cli --port %1 scan 会尝试全部 %2 种</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_port.cpp" line="210"/>
        <source>is the device server&apos;s line set to the encoder&apos;s baud rate and parity? %1, so encoder-cli --port %2 scan tries only those, one setting (rfc2217:// lets it try all %3)</source>
        <translation>设备服务器的线路是否设为编码器的波特率和校验？%1，因此 encoder-cli --port %2 scan 只尝试这一种设置（rfc2217:// 可尝试全部 %3 种）</translation>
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
        <location filename="../src/tasks/config_io.cpp" line="68"/>
        <source>not a JSON object: %1</source>
        <translation>不是 JSON 对象：%1</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="82"/>
        <source>%1: %2 is not a value; it takes %3</source>
        <translation>%1: %2 不是一个值；应为 %3</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="96"/>
        <source>missing key &quot;%1&quot; (%2, %3); a configuration names every field</source>
        <translation>缺少键“%1”（%2，%3）；配置参数须列出每个字段</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="109"/>
        <source>%1 is larger than 1 MiB (%2 bytes); a configuration in read --json&apos;s form is about 500 bytes</source>
        <translation>%1 大于 1 MiB（%2 字节）；read --json 格式的配置参数约为 500 字节</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="127"/>
        <source>%1 is not KEY=VALUE</source>
        <translation>%1 不是 KEY=VALUE</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="134"/>
        <source>%1 cannot be written%2</source>
        <translation>%1 不可写入%2</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="136"/>
        <source>; preset sets the position</source>
        <translation>；位置由 preset 置位</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="142"/>
        <source>%1 is given twice</source>
        <translation>%1 给出了两次</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="202"/>
        <source>? (unreadable: %1)</source>
        <translation>?（无法读取：%1）</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="206"/>
        <source>当前位置 (current position)</source>
        <translation>当前位置</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="208"/>
        <source>pass/fail</source>
        <translation>检测结果</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="210"/>
        <source>version</source>
        <translation>版本</translation>
    </message>
    <message>
        <location filename="../src/tasks/config_io.cpp" line="219"/>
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
        <location filename="../src/cli/cli_run.cpp" line="143"/>
        <source>; encoder-cli set %1 repairs it, as does a write of a whole configuration</source>
        <translation>；encoder-cli set %1 可修复，写入完整的配置参数也可以</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="249"/>
        <source>the encoder refused the %1 (%2); shown as the window shows it</source>
        <translation>编码器拒绝了%1（%2）；按窗口的方式显示</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="313"/>
        <location filename="../src/cli/cli_run.cpp" line="409"/>
        <location filename="../src/cli/cli_run.cpp" line="413"/>
        <source>; nothing was written</source>
        <translation>；未写入任何内容</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="320"/>
        <source>the configuration moves the encoder from %1 to %2</source>
        <translation>该配置参数会把编码器从 %1 改为 %2</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="322"/>
        <source>the configuration may move the encoder to another baud rate or parity (what it is set to now cannot be read)</source>
        <translation>该配置参数可能把编码器改为其他波特率或校验（无法读取其当前设置）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="326"/>
        <source>%1; %2, so it cannot be read back after the write (--force-line-change)</source>
        <translation>%1；%2，因此写入后无法回读（--force-line-change）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="331"/>
        <source>%1, but %2: the encoder could not be reached again after the write; nothing was written</source>
        <translation>%1，但%2：写入后将无法再连接编码器；未写入任何内容</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="334"/>
        <source>use rfc2217://, whose line settings the tool sets and follows, or give --force-line-change to write it all the same (then set the device server&apos;s line to match)</source>
        <translation>请使用 rfc2217://（本工具可设置并跟随其线路设置），或给出 --force-line-change 照样写入（然后将设备服务器的线路设为相同）</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="351"/>
        <source>: read it to see</source>
        <translation>：请读取查看</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="355"/>
        <source>written and acknowledged; the encoder now answers only at %1: set the device server&apos;s line to that, then encoder-cli --port %2 read</source>
        <translation>已写入并确认；编码器现在只在 %1 应答：请将设备服务器的线路设为该设置，然后 encoder-cli --port %2 read</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="361"/>
        <source>the encoder now answers at %1; reading back there</source>
        <translation>编码器现在在 %1 应答；在该设置下回读</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="364"/>
        <source>the configuration was written and acknowledged, but the read-back could not open the port</source>
        <translation>配置参数已写入并确认，但回读时无法打开串口</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="374"/>
        <source>the configuration was written and acknowledged, but the read-back failed: </source>
        <translation>配置参数已写入并确认，但回读失败：</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="382"/>
        <source>%1: written %2, the encoder holds %3</source>
        <translation>%1: 写入 %2，编码器保存的是 %3</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="389"/>
        <source>the encoder does not hold what was written</source>
        <translation>编码器保存的不是写入的内容</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="434"/>
        <source>the preset was acknowledged, but its read-back failed: </source>
        <translation>置位已确认，但回读失败：</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="437"/>
        <source>the preset was acknowledged, but the encoder&apos;s preset registers hold %1, not %2</source>
        <translation>置位已确认，但编码器的置位寄存器保存的是 %1，而不是 %2</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="443"/>
        <source>the position was preset, but reading it failed: </source>
        <translation>位置已置位，但读取失败：</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="508"/>
        <source>trying %1 at %2</source>
        <translation>正在以 %2 尝试 %1</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="510"/>
        <source>scanning %1: %2 of %3, %4</source>
        <translation>正在搜索 %1：第 %2 个，共 %3 个，%4</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="547"/>
        <source>the device server&apos;s line settings</source>
        <translation>设备服务器的线路设置</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="550"/>
        <source>  set to %1, %2, address %3</source>
        <translation>  设置为 %1、%2，地址 %3</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="554"/>
        <source>  configuration not shown: %1</source>
        <translation>  未显示配置参数：%1</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="262"/>
        <source>check read</source>
        <translation>检测结果的读取</translation>
    </message>
    <message>
        <location filename="../src/cli/cli_run.cpp" line="276"/>
        <source>version read</source>
        <translation>版本的读取</translation>
    </message>
</context>
</TS>
